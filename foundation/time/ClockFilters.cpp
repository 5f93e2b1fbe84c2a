#include "foundation/time/ClockFilters.h"

#include "foundation/trace/Trace.h"

#include <algorithm>
#include <stdexcept>

namespace hrt::internal {

iir_filter::iir_filter(double weight) : m_weight(weight)
{
    if (weight > 1.0) {
        ZuTrace("WARNING: throw std::logic_error(Weighting factor for old value cannot exceed 1.0 (100%%));");
        throw std::logic_error("Weighting factor for old value cannot exceed 1.0 (100%)");
    }
}

double iir_filter::process(double x)
{
    return m_weight * m_value + (1.0 - m_weight) * x;
}

median_filter::median_filter(size_t n) : m_window(n, 0.0) {}

double median_filter::process(double x)
{
    if (m_window.empty()) return x;
    m_window.erase(m_window.begin());
    m_window.push_back(x);
    std::vector<double> sorted = m_window;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

void median_filter::reset()
{
    std::fill(m_window.begin(), m_window.end(), 0.0);
}

multi_filter::multi_filter(abstract_filter* first)
{
    if (first == nullptr) {
        ZuTrace("WARNING: throw std::invalid_argument(Invalid pointer passed to multi_filter::multi_filter);");
        throw std::invalid_argument("Invalid pointer passed to multi_filter::multi_filter");
    }
    m_filters.emplace_back(first);
}

void multi_filter::add_filter(abstract_filter* filter)
{
    if (filter == nullptr) {
        ZuTrace("WARNING: throw std::invalid_argument(Invalid pointer passed to multi_filter::add_filter);");
        throw std::invalid_argument("Invalid pointer passed to multi_filter::add_filter");
    }
    m_filters.emplace_back(filter);
}

double multi_filter::process(double x)
{
    double y = x;
    for (auto& f : m_filters) {
        y = f->process(y);
        f->set_value(y);
    }
    return y;
}

void multi_filter::reset()
{
    for (auto& f : m_filters) {
        f->reset();
        f->set_value(0.0);
    }
}

} // namespace hrt::internal
