// SPDX-License-Identifier: MIT
#pragma once

#include "form1.h"
#include "form2.h"
#include "groupconverter.h"
#include "windows/formref.h"

namespace run {

/** The install finisher's two forms, each a single instance made on first use. */
class Finisher {
public:
    /** @param converter the group converter's command line; tests name another program. */
    explicit Finisher(CommandLine converter = groupConverter());
    Finisher(const Finisher&) = delete;
    Finisher& operator=(const Finisher&) = delete;

    /** Shows the start-up form. */
    void start();

    forms::FormRef<Form1> form1;
    forms::FormRef<Form2> form2;
};

} // namespace run
