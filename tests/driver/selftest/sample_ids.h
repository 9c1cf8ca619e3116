// Ids of the sample program's dialog; included by its resource script.
#pragma once

#define IDC_SAMPLE_LEFT 101
#define IDC_SAMPLE_RIGHT 102
#define IDC_SAMPLE_NOTE 103
