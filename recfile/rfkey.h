#pragma once
// Key handling shared by the operations of the record-file layer.
#include <cstdint>

// Takes keyno (negative: the file's last one, else stored as the last one)
// and copies the key's length of a given key into keybuf; returns the number.
int16_t rfkeyprep(const void* key, int16_t keyno);
// Length of key keyno of rfcur; 0 outside the recorded keys.
uint16_t rfkeylen(int16_t keyno);
