// The voice commands (slot "语音命令" of the group chain): spoken text, singing, voice clips and
// song requests with their music card.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi::content {

// Offers the message to every voice command in order; each one whose word matches runs.
void VoiceCommands(const GroupMessage& msg);

}  // namespace razi::content
