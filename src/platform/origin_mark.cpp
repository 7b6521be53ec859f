#include "platform/origin_mark.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

bool SystemOriginMark::markFromInternet(const QString& path) const {
#ifdef Q_OS_WIN
    // An alternate data stream of the file itself; on a file system without
    // streams (FAT, a network share of another kind) the open fails.
    const std::wstring stream = (QDir::toNativeSeparators(path) + QStringLiteral(":Zone.Identifier")).toStdWString();
    const HANDLE file = CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    static const char kContent[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
    DWORD written = 0;
    const bool ok = WriteFile(file, kContent, DWORD(sizeof kContent - 1), &written, nullptr) &&
                    written == sizeof kContent - 1;
    CloseHandle(file);
    return ok;
#else
    Q_UNUSED(path);
    return true;
#endif
}
