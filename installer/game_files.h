// The ten files of the game, copied from the current directory in this
// order, and the total the progress figure is a share of: the sum of the
// ten files' sizes in the distribution.
#pragma once
#include <cstdint>
#include <string_view>

constexpr std::string_view GameFileList[] = {
    "TUNES.BIN",    "PALETTE.DAT", "LAYERS.BIN", "SHAPES.BIN",  "STAGES.SET",
    "LIESMICH.TXT", "README.DOC",  "ORDER.DOC",  "HEROCFG.EXE", "HH.EXE",
};
static_assert(sizeof GameFileList / sizeof GameFileList[0] == 10);

constexpr int32_t TotalInstallSize = 483177;
