// SPDX-License-Identifier: MIT
#include "finisher.h"

#include <utility>

namespace run {

// Each factory captures this. Form1's handler shows form2, and Form2's handler unloads form1.
Finisher::Finisher(CommandLine converter)
    : form1([this, converter = std::move(converter)] { return new Form1([this] { form2.Show(); }, converter); })
    , form2([this] { return new Form2([this] { form1.Unload(); }); })
{
}

void Finisher::start()
{
    form1.Show();
}

} // namespace run
