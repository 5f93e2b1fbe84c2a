// The per-user decoding settings file ("decoding.conf" in $XDG_CONFIG_HOME/Tessvar/Marlowin, in
// the new block text style with its ".descr" reference file beside it): the port map, the TLS key
// log path and the other-flags word.
#pragma once

#include "decoding_settings/record/DecodingSettings.h"
#include "foundation/blocktext/BlockTextFile.h"

// Both directions over a file already opened for loading or storing; errors are raised through
// the file. withPortMap: the "Port Mapping" block; resetDefaults (loading): the limits first
// get their defaults.
void SerializeDecodingSettingsFile(CDecodingSettings& settings, CZuBlockTextFile& file, bool withPortMap = true,
                                   bool resetDefaults = true);

// The settings file's path; with placeholder the home folder is shown as "~" (for people).
CString GetDecodingSettingsPath(bool placeholder = false);

// Loads the file into the record. A missing file is no error: the record gets the defaults of the
// port map and of the subsystem-number map. Any other failure answers false with the reader's
// text (naming the file, the block and the line) and leaves the record with those defaults.
bool ZuLoadDecodingSettings(CDecodingSettings& settings, const char* path, CString& error);
// Saves the record: the file that was there is kept as "<name>.bak"; the file and its reference
// file are written beside it under temporary names and renamed into place, so that a failed save
// leaves the former file whole. False with the error text when the save failed.
bool ZuSaveDecodingSettings(CDecodingSettings& settings, const char* path, CString& error);

// What the user is told when the file cannot be read (the defaults are used, the file is kept)
// and when it cannot be saved, with the reader's or writer's text.
CString ZuDecodingSettingsReadFailureText(const CString& error);
CString ZuDecodingSettingsSaveFailureText(const CString& error);

// The capture import's load and save at the settings file's path: failures are shown to the user
// (a message box with the error icon) as well as answered.
bool ZuLoadDecodingSettingsFile(CDecodingSettings& settings);
bool ZuSaveDecodingSettingsFile(CDecodingSettings& settings);
