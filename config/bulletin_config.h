// SPDX-FileCopyrightText: 2026 The parmoden developers
// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace parmoden::config {

// The fifteen values of the configuration file, in file order, exactly as read.
struct BulletinConfig {
  std::string logPath;
  std::string bulletinPath;
  std::string separatorColour;
  std::string nameColour;
  std::string textColour;
  std::string timeColour;
  std::string summaryTitleColour;
  std::string conferenceHeadColour;
  std::string importedHeadColour;
  std::string importedColour;
  std::string exportedHeadColour;
  std::string exportedColour;
  std::string dupesHeadColour;
  std::string dupesColour;
  std::string conferenceColour;
};

struct ConfigField {
  std::string_view name;
  std::string BulletinConfig::*member;
};

inline constexpr std::array<ConfigField, 15> kConfigFields = {{
    {"logPath", &BulletinConfig::logPath},
    {"bulletinPath", &BulletinConfig::bulletinPath},
    {"separatorColour", &BulletinConfig::separatorColour},
    {"nameColour", &BulletinConfig::nameColour},
    {"textColour", &BulletinConfig::textColour},
    {"timeColour", &BulletinConfig::timeColour},
    {"summaryTitleColour", &BulletinConfig::summaryTitleColour},
    {"conferenceHeadColour", &BulletinConfig::conferenceHeadColour},
    {"importedHeadColour", &BulletinConfig::importedHeadColour},
    {"importedColour", &BulletinConfig::importedColour},
    {"exportedHeadColour", &BulletinConfig::exportedHeadColour},
    {"exportedColour", &BulletinConfig::exportedColour},
    {"dupesHeadColour", &BulletinConfig::dupesHeadColour},
    {"dupesColour", &BulletinConfig::dupesColour},
    {"conferenceColour", &BulletinConfig::conferenceColour},
}};

}  // namespace parmoden::config
