#pragma once

// How every operation of the UNO suite turns the suite's exceptions into the program's
// failures; for the files the suite's operations are written in.

#include <QString>
#include <com/sun/star/lang/DisposedException.hpp>
#include <cppuhelper/exc_hlp.hxx>

#include "base/RunTimeError.h"
#include "uno/FileOpening.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/UnoSession.h"
#include "uno/UnoStrings.h"

namespace tessaly {

template <typename Call>
auto UnoOfficeSuite::Translate(const char* operation, Call&& call) -> decltype(call()) {
    try {
        const UnoSession::CallLimit limit(*session_);
        return call();
    } catch (const RunTimeError&) {
        throw;
    } catch (const css::lang::DisposedException&) {
        // Either the suite went away, or the object's document was closed under us.
        if (!session_->StillConnected()) throw session_->LostError(QLatin1String(operation));
        throw DocumentClosedError(QStringLiteral("the document was closed in the office suite"));
    } catch (const css::uno::Exception& e) {
        // A bridge that is gone may also show itself as a runtime error of its own.
        if (!session_->StillConnected()) throw session_->LostError(QLatin1String(operation));
        const QString type = ToQString(cppu::getCaughtException().getValueTypeName());
        throw RunTimeError(PlainReason(type, ToQString(e.Message)));
    }
}

}  // namespace tessaly
