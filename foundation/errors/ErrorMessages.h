// The message formats of the program's error codes (string resources 61216-61333 and
// 62000-62024). The table registers itself with the string-resource look-up.
#pragma once

// Makes sure the error-message table is registered (it is also registered at static
// initialisation; calling this pulls it into any program that needs it).
void ZuEnsureErrorMessages();
