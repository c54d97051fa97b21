#pragma once
// File-name helpers shared by the commands that derive names: the companion analysis
// file, the proposed names of the save commands and the extension of an exported GIF.

#include <QString>

namespace vizode::dialogs {

// The part of name from its last "." is replaced by ext (which starts with "."); a "."
// before the last path separator does not count; a name without extension gets ext
// appended. "/home/a.b/X" gives "/home/a.b/X.rtf".
QString changeFileExt(const QString& name, const QString& ext);

// The most bytes (UTF-8) a file stem takes in a proposed name. A file name may have 255
// bytes; this leaves room for the longest suffix, " Vizode12.gif", and for the
// extension of the temporary file a save writes first.
inline constexpr qsizetype MaxStemBytes = 200;

// FileStem as it may stand in a proposed file name: path separators and NUL characters
// are replaced by "_", and so is every "." at its start, so that the proposed name
// always stays in the folder it was built for and is never a hidden file (".." gives
// "__", ".profile" "_profile"). A stem of more than MaxStemBytes bytes in UTF-8 is cut
// between two characters and ends in "…" within that limit. Every other stem, the
// empty one included, is kept as it is.
QString safeFileStem(const QString& stem);

// The folder of the running executable, ending with the path separator.
QString exeDir();

// A save command's proposed name: exeDir + "Results/" + the safe form of fileStem +
// suffix (for example " Vizode.rtf"). An empty stem gives a name that begins with a space.
QString proposedResultsName(const QString& exeDir, const QString& fileStem, const QString& suffix);

} // namespace vizode::dialogs
