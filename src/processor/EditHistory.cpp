#include "processor/EditHistory.h"

void EditHistory::add (Step step)
{
    undone.clear();
    done.push_back (std::move (step));
    while (done.size() > capacity)
        done.pop_front();
}

void EditHistory::joinWheelTick (size_t index, double nowMs)
{
    if (done.empty() || done.back().kind != Kind::edit || done.back().index != index || done.back().changes.size() != 1)
        return;

    auto& tick = done.back();
    if (done.size() >= 2)
    {
        auto& turn = done[done.size() - 2];
        const auto continues = turn.kind == Kind::edit && turn.index == index && turn.changes.size() == 1
                               && turn.wheelTickMs >= 0.0 && nowMs - turn.wheelTickMs < wheelPauseMs;
        if (continues)
        {
            turn.changes.front().after = tick.changes.front().after;
            turn.wheelTickMs = nowMs;
            done.pop_back();
            if (turn.changes.front().after == turn.changes.front().before)
                done.pop_back();
            return;
        }
    }
    tick.wheelTickMs = nowMs;
}

void EditHistory::clear()
{
    done.clear();
    undone.clear();
}

const EditHistory::Step& EditHistory::takeUndo()
{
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
