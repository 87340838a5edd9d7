#include "effects/LinkwitzRileyState.h"

namespace LinkwitzRileyState
{
namespace
{
using Members = std::array<Member, 4>;

// An explicit instantiation may name private members as template arguments
// (access is not checked there). Instantiating Expose with the four state
// vectors defines stateMembers(), which hands out pointers to them.
Members stateMembers() noexcept;

template <Member S1, Member S2, Member S3, Member S4>
struct Expose
{
    friend Members stateMembers() noexcept { return { S1, S2, S3, S4 }; }
};

template struct Expose<&Filter::s1, &Filter::s2, &Filter::s3, &Filter::s4>;

using Coefficients = std::array<Coefficient, 3>;
Coefficients coefficientMembers() noexcept;

template <Coefficient G, Coefficient R2, Coefficient H>
struct ExposeCoefficients
{
    friend Coefficients coefficientMembers() noexcept { return { G, R2, H }; }
};

template struct ExposeCoefficients<&Filter::g, &Filter::R2, &Filter::h>;
} // namespace

Members members() noexcept
{
    return stateMembers();
}

Coefficients coefficients() noexcept
{
    return coefficientMembers();
}
} // namespace LinkwitzRileyState
