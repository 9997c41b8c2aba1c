#pragma once
// Plain file routines shared by every program: case-insensitive lookup,
// copying files and directory trees, listing and deleting files by mask.
//
// The programs grew up on a file system that ignores case, and names such as
// "KHPROCEDURE.SQL" and "KHProcedure.sql" are used for the same file. On
// Linux we keep one canonical spelling when we create a file and find files
// without regard to case when we look for them.
//
// Masks use "*" and "?" and are matched without regard to case; "*.*" (and an
// empty mask) mean every file, with or without a dot in its name.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kh {

// The full path of the entry `name` in `dir`: the exact spelling when it
// exists, otherwise the first entry whose name matches without regard to
// case; empty when there is none. `name` may hold sub-directories
// ("HELP/KISTENHOF2000.CHM"); each step is looked up the same way.
QString findFileNoCase(const QString& dir, const QString& name);

// Like findFileNoCase, but when nothing matches, dir + "/" + name in the
// given (canonical) spelling, for creating it.
QString resolvePathNoCase(const QString& dir, const QString& name);

// `dir` with exactly one trailing "/" (empty stays empty).
QString withTrailingSlash(const QString& dir);

// A path from an archive or a server that stays inside the folder it is
// extracted into: relative, no "..", "." or empty part, no drive letter
// ("\" read as "/"). Returns it with "/" separators, a folder's trailing "/"
// kept; empty when refused.
QString relativeEntryPath(const QString& name);

// Copies a file or a directory tree. A file goes into `destination` when that
// is an existing directory, otherwise it is copied to that name. A directory
// is copied with its tree below `destination` when that directory exists,
// otherwise it becomes `destination`. Existing files are overwritten.
// False when any part failed; `aborted` tells whether copying stopped early.
// The show/confirm switches of the caller are not needed: copying never asks.
bool dwCopyDirFile(const QString& source, const QString& destination, bool* aborted = nullptr);

// Creates `file` with n bytes of arbitrary content unless it exists.
void dwCreateDummyFile(const QString& file, int n);

// Deletes the files of `directory` matching `mask` (directories are left
// alone). True when at least one file matched, even if it could not be deleted.
bool dwDeleteFiles(const QString& directory, const QString& mask);

// Size of the file, 0 when there is none (looked up without regard to case).
std::int64_t dwGetFileSize(const QString& file);

// Appends the files of `directory` matching `mask` (hidden ones included, no
// directories) to `list`, as full paths or as plain names. The list is not cleared.
void dwListFiles(const QString& directory, const QString& mask, QStringList& list, bool withPath);

// The same for `directory` and all its sub-directories (names starting with
// "." are skipped): first the matches of the sub-directories, then those of
// the directory itself. Without path each entry is relative to `directory`
// ("SUB/file.txt").
void dwListFilesRecursive(const QString& directory, const QString& mask, bool withPath, QStringList& list);
QStringList dwListFilesRecursive(const QString& directory, const QString& mask, bool withPath);

} // namespace kh
