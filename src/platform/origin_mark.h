#pragma once

#include <QString>

// Marks a file saved from the network as coming from the internet, so that
// the programs that open it take care (Office opens it in its protected
// view): on Windows the file's "Zone.Identifier" stream with ZoneId=3, which
// is what a browser writes; elsewhere nothing.
class OriginMark {
public:
    virtual ~OriginMark() = default;
    // False when the mark could not be written; the file stays as it is.
    virtual bool markFromInternet(const QString& path) const = 0;
};

class SystemOriginMark final : public OriginMark {
public:
    bool markFromInternet(const QString& path) const override;
};
