// The filters that smooth the clock's measured offset: a first-order IIR filter, a running
// median and a chain of owned filters.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace hrt::internal {

class abstract_filter
{
public:
    virtual ~abstract_filter() = default;
    virtual double value() const { return m_value; }
    // The filtered output for one input.
    virtual double process(double x) = 0;
    virtual void reset() = 0;

    void set_value(double v) { m_value = v; }

protected:
    double m_value = 0.0;
};

// w x value + (1 - w) x input. The chain stores the output as the value.
class iir_filter : public abstract_filter
{
public:
    // A weight above 1 fails with std::logic_error.
    explicit iir_filter(double weight);
    double process(double x) override;
    void reset() override {}

private:
    double m_weight;
};

// The middle element of the last n inputs (initially n zeros).
class median_filter : public abstract_filter
{
public:
    explicit median_filter(size_t n);
    double process(double x) override;
    void reset() override;

private:
    std::vector<double> m_window; // oldest first
};

// Passes the input through each filter in order; owns its filters.
class multi_filter : public abstract_filter
{
public:
    // A null filter fails with std::invalid_argument.
    explicit multi_filter(abstract_filter* first);
    void add_filter(abstract_filter* filter);
    double process(double x) override;
    void reset() override;

private:
    std::vector<std::unique_ptr<abstract_filter>> m_filters;
};

} // namespace hrt::internal
