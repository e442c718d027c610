// The version text that the banner and the configuration screen's title show.
#pragma once

inline constexpr char kVersion[] = "1.05";
