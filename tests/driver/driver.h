// The test driver: starts programs and works their windows from outside, as a user would.
#pragma once

#include "driver/child_process.h"
#include "driver/folder_fixture.h"
#include "driver/game_window.h"
#include "driver/message_box.h"
#include "driver/polling.h"
#include "driver/registry_fixture.h"
#include "driver/screen_capture.h"
#include "driver/window_info.h"
#include "driver/window_input.h"
#include "driver/window_lookup.h"
