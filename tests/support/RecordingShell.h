#pragma once

#include <QList>
#include <QUrl>
#include <exception>

#include "base/Shell.h"

namespace tessaly::test {

/// Keeps the addresses instead of opening them; throws `Failure` instead when one is set.
class RecordingShell : public Shell {
public:
    QList<QUrl> Opened;
    std::exception_ptr Failure;

    void OpenUrl(const QUrl& url) override {
        if (Failure) std::rethrow_exception(Failure);
        Opened << url;
    }
};

}  // namespace tessaly::test
