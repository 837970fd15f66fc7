// The ten files of the game, as INSTALL copies them from the current
// directory; the command on PATH checks a folder against the same list.
#pragma once
#include <string_view>

constexpr std::string_view GameFileList[] = {
    "TUNES.BIN",  "PALETTE.DAT", "LAYERS.BIN", "SHAPES.BIN",  "STAGES.SET",
    "LIESMICH.TXT", "README.DOC", "ORDER.DOC", "HEROCFG.EXE", "HH.EXE",
};
static_assert(sizeof GameFileList / sizeof GameFileList[0] == 10);
