#pragma once

#include "core/VexaAsk.h"
#include "core/VexaError.h"
#include "vexa/Image.h"

/// Reports to the host's VexaUserActions, if it gave any. Reports do not nest: a second Begin is part of the first.
class VexaProgress {
public:
    void SetActions(const VexaUserActions* table) { actions = table; }

    bool CancelRequested() { return actions && actions->cancel && Ask(actions->cancel, this); }
    void RaiseIfCancelled() { Require(!CancelRequested(), kVexaCancelled); }

    void Begin(int32_t steps) {
        if (!actions || started) return;
        total = steps;
        current = 0;
        started = true;
        if (actions->begin) actions->begin(this, total);
    }

    /// Reports one more step. `n`, the count of the stage at work, only has to be within the total.
    void Step(int32_t n) {
        if (!started || n > total) return;
        if (current <= total && actions->progress) actions->progress(current, total);
        ++current;
    }

    void End() {
        if (!started) return;
        current = 0;
        if (actions->progress) actions->progress(total, total);
        if (actions->end) actions->end();
        started = false;
    }

private:
    const VexaUserActions* actions = nullptr;
    int32_t total = 0;
    int32_t current = 0;
    bool started = false;
};
