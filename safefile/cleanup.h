#pragma once
// The temporary files and folders not yet committed, removed at exit and on
// the ending signals (safefile.h).

namespace safefile {

// Enlists a temporary file (privfd -1: name in dirfd) or a private folder
// (name in dirfd, holding base and its SQLite companions, reached by privfd);
// returns the entry's slot, -1 when the table is full.
int enlist(int dirfd, const char* name, int privfd, const char* base);

// Takes the entry off the list (what it named was committed or removed).
void delist(int slot);

// Removes what the entry names now and takes it off the list.
void removeentry(int slot);

// Holds the ending signals back while a name changes hands (the rename and
// the entry's removal); release() gives them back.
void holdsignals();
void releasesignals();

}  // namespace safefile
