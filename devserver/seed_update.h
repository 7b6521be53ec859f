#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

class DevServer;

// The installer the stand-in hands out, and how it sends it.
struct DevUpdateSeed {
    static constexpr const char* kInstallerPath = "/downloads/TessuroSetup.exe";

    QByteArray installer = generatedInstaller();
    qsizetype chunkSize = 16 * 1024;
    // Pause between two pieces, so a client's progress can be watched.
    std::chrono::milliseconds chunkDelay{0};
    // Without a length the end of the body is the end of the connection.
    bool sendLength = true;
    // When >= 0, the connection is closed once this many bytes are out.
    qsizetype cutAfter = -1;

    // Lower-case hexadecimal SHA-256 of `installer`.
    QString sha256() const;
    // 256 KiB of fixed, non-repeating bytes.
    static QByteArray generatedInstaller();
};

// Points the version answer at the installer above, over the TLS listener
// (which must be up), with its hash.
void publishStandInInstaller(DevServer& server);
