#pragma once
// A change that a killed writer left unfinished: its journal beside the file,
// and the private copy through which an opener that may not write still reads
// the last committed state.
#include <string>

namespace recmgr {

// The journal's name for a record file (beside the file a link leads to).
std::string journalname(const std::string& path);

// 1 when a journal that is not empty lies beside path.
int journalbeside(const char* path);

// Copies path and its journal into a new private folder (mode 0700, in
// TMPDIR or /tmp) while holding the storage library's shared lock on path,
// so that neither changes during the copy. *copy gets the copy's name (the
// journal copied beside it). Returns 0; 1 when the journal went away before
// the lock was had (someone rolled it back: open the file itself again);
// -1 when the copy could not be made (*why says why); 2 when the file stayed
// locked past the busy timeout.
int copywithjournal(const char* path, std::string* copy, std::string* why);

// Removes a private copy made by copywithjournal, its side files and folder.
void dropcopy(const std::string& copy);

}  // namespace recmgr
