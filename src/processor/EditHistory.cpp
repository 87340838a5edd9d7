/*
 * Keeps done and undone steps for the session's undo and redo. It trims the oldest steps past
 * capacity and folds runs of single-parameter nudges into one step.
 */
#include "processor/EditHistory.h"

void EditHistory::add (Step step)
{
    // A new step makes every undone step unreachable, so the redo side is emptied.
    undone.clear();
    done.push_back (std::move (step));
    while (done.size() > capacity)
        done.pop_front();
}

void EditHistory::joinNudge (size_t index, double nowMs)
{
    // Only a newest edit with exactly one change, of the given parameter, can join a run.
    if (done.empty() || done.back().kind != Kind::edit || done.back().index != index || done.back().changes.size() != 1)
        return;

    auto& nudge = done.back();
    if (done.size() >= 2)
    {
        auto& run = done[done.size() - 2];
        // Example: a run last nudged at 1000 ms joins a nudge at 1600 ms and is stamped 1600. A
        // nudge at 2400 ms is 800 ms later, which is not under 750, so it starts its own run.
        const auto continues = run.kind == Kind::edit && run.index == index && run.changes.size() == 1
                               && run.nudgeMs >= 0.0 && nowMs - run.nudgeMs < nudgePauseMs;
        if (continues)
        {
            run.changes.front().after = nudge.changes.front().after;
            run.nudgeMs = nowMs;
            done.pop_back();
            // When the run ends on its first value it changes nothing, so it is removed as well.
            if (run.changes.front().after == run.changes.front().before)
                done.pop_back();
            return;
        }
    }
    nudge.nudgeMs = nowMs;
}

void EditHistory::clear()
{
    done.clear();
    undone.clear();
}

const EditHistory::Step& EditHistory::takeUndo()
{
    // Precondition: done is not empty. The returned reference stays valid only until undone
    // changes.
    undone.push_back (std::move (done.back()));
    done.pop_back();
    return undone.back();
}

const EditHistory::Step& EditHistory::takeRedo()
{
    done.push_back (std::move (undone.back()));
    undone.pop_back();
    return done.back();
}
