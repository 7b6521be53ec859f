#pragma once

#include <QByteArray>

#include <optional>

// The PNG signature opens the bytes.
bool ehPng(const QByteArray& bytes);
// PNG as it is; any other image the platform reads (first frame) converted
// to PNG; none for what cannot be read or would decode past the reader's
// allocation limit.
std::optional<QByteArray> paraPng(const QByteArray& bytes);
