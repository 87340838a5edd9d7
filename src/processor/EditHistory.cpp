#include "processor/EditHistory.h"

void EditHistory::add (Step step)
{
    undone.clear();
    done.push_back (std::move (step));
    while (done.size() > capacity)
        done.pop_front();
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
