#pragma once

#include <QString>

#include <exception>

// The content type of an assistant picture by its extension: png, webp, else jpeg.
QString photoContentType(const QString& fileName);
// The sentence of a failed assistant-picture upload (413, other HTTP errors, the rest).
QString photoUploadFailure(const std::exception& failure);
