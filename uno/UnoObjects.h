#pragma once

// What the parts of the suite's implementation share: our handles on the suite's objects, and
// the arguments of its calls.
//
// The functions of those parts do one operation's work in the suite and let the suite's own
// exceptions out: each runs inside UnoOfficeSuite::Translate, which bounds the calls into the
// suite, tells a lost suite from a failed call, and words the failure for the user with the
// operation's name. What they throw as RunTimeError reaches the user as they word it.

#include <QString>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "base/RunTimeError.h"
#include "engine/OfficeSuite.h"

namespace tessaly {

/// One of the suite's objects as the engine holds it.
struct UnoObject : SuiteObject {
    css::uno::Reference<css::uno::XInterface> Object;
    // Set on service managers: the context that instances are created in.
    css::uno::Reference<css::uno::XComponentContext> Context;
};

/// The engine's handle on `object` (with `context` for a service manager); empty for none.
SuiteRef Wrap(const css::uno::Reference<css::uno::XInterface>& object,
              const css::uno::Reference<css::uno::XComponentContext>& context = {});

/// The suite's object behind `ref`; throws, naming `what`, when there is none.
const UnoObject& Unwrap(const SuiteRef& ref, const char* what);

/// The suite's object behind `ref` as `Interface`; throws, naming `what`, when it has none.
template <typename Interface>
css::uno::Reference<Interface> As(const SuiteRef& ref, const char* what) {
    css::uno::Reference<Interface> typed(Unwrap(ref, what).Object, css::uno::UNO_QUERY);
    if (!typed.is()) {
        throw RunTimeError(
            QStringLiteral("The %1 does not support this operation").arg(QLatin1String(what)));
    }
    return typed;
}

/// `object` wrapped; throws `failure` when the suite gave none.
template <typename Interface>
SuiteRef Need(const css::uno::Reference<Interface>& object, const QString& failure) {
    if (!object.is()) throw RunTimeError(failure);
    return Wrap(object);
}

/// The engine's property values as the suite's; throws for a value of a type they cannot hold.
css::uno::Sequence<css::beans::PropertyValue> ToUno(const PropertyValues& values);

/// Adds the argument `name` with `value` at the end of a call's arguments.
void Append(css::uno::Sequence<css::beans::PropertyValue>& arguments, const char* name,
            const css::uno::Any& value);

}  // namespace tessaly
