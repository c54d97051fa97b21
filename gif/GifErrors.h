#pragma once
// Exceptions of the GIF path. Each carries the exact text the user sees (UTF-8).

#include "UserError.h"

#include <string>

namespace vizode::gif {

// Base of every error raised by the GIF path.
class GifError : public errors::UserError {
public:
    using errors::UserError::UserError;
};

// An operation the image cannot carry out ("Нет данных для записи в формате GIF", ...).
class EInvalidGraphicOperation : public GifError {
public:
    using GifError::GifError;
};

// A bitmap that cannot be read ("Bitmap image is not valid").
class EInvalidGraphic : public GifError {
public:
    using GifError::GifError;
};

// A silent cancel raised by a progress receiver; the caller shows nothing for it.
class EAbort : public GifError {
public:
    EAbort() : GifError("Operation aborted") {}
};

// The target file cannot be created ("Cannot create file <name>", errors::cannotCreateFile).
class EFCreateError : public GifError {
public:
    using GifError::GifError;
};

// The target took fewer bytes than it was given.
class EWriteError : public GifError {
public:
    using GifError::GifError;
};

} // namespace vizode::gif
