#pragma once

#include <QString>

#include "engine/OfficeSuite.h"

namespace tessaly {

/// Saving a document the suite holds, for the command-line joiner.
class DocumentStore {
public:
    virtual ~DocumentStore() = default;
    /// Writes the document to the URL with the suite's export filter of that name and that
    /// filter's options (empty for none).
    virtual void storeToURL(const SuiteRef& document, const QString& url, const QString& filterName,
                            const QString& filterOptions) = 0;
};

}  // namespace tessaly
