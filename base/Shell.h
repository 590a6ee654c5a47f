#pragma once

#include <QUrl>

namespace tessaly {

/// Opens addresses in the user's browser or file manager.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void OpenUrl(const QUrl& url) = 0;
};

}  // namespace tessaly
