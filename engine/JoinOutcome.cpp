#include "engine/JoinOutcome.h"

#include <algorithm>

namespace tessaly {

QStringList JoinResult::NotJoined() const {
    QStringList paths;
    const auto ended = std::find_if(Inputs.begin(), Inputs.end(),
                                    [](const InputOutcome& input) { return input.EndedRun; });
    for (auto input = ended; input != Inputs.end(); ++input) paths << input->Path;
    return paths;
}

}  // namespace tessaly
