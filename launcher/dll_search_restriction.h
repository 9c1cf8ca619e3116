#pragma once

// Limits the implicit DLL search of the whole process to System32; call it before anything else.
void RestrictDllSearchToSystem32();
