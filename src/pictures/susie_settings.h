// The two Susie settings, process-wide beside the Settings record: the
// settings store fills them at start-up, the picture loader and the plug-in
// host read them.
#pragma once

struct SusieSettings {
    char Dir[259];  // plug-in folder, absolute or relative to Korvane's folder
    int Use;        // exactly 1: pictures no built-in reader takes go to the plug-ins
};

extern SusieSettings susie_settings;
