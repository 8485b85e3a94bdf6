#pragma once
// The reports of the Linux command line in the formats other than the
// board's text: text in UTF-8 or as the terminal shows it, CSV, JSON and
// HTML.
#include <cstdio>
#include <string>

#include "app/cli.h"

// Writes report kind 'u', 'p' or 'q' (buffers loaded by batchfind) in the
// request's format to fp (opened binary; shown is its name in messages),
// which becomes the report stream; a write that fails ends through the fatal
// path as for the text report.
void cliexport(char kind, const CliRequest& rq, FILE* fp, const std::string& shown);

// The text report of kind 'u', 'p' or 'q' (buffers loaded by batchfind) with
// LF line ends in the request's encoding: "utf-8", or "locale" for the
// characters a terminal in this locale shows (platform::cp437shown); shown is
// the name of the date line's stream.
std::string clitext(char kind, const CliRequest& rq, const std::string& shown);
