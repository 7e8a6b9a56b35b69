#pragma once
// A process-wide service that tests can replace: the installed one, else a
// Default made on first use. Installing null goes back to the default.
#include <memory>
#include <mutex>

namespace platform {

template <typename Service, typename Default> class ServiceSlot
{
public:
    std::shared_ptr<Service> Get()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_service) {
            m_service = std::make_shared<Default>();
        }
        return m_service;
    }

    void Set(std::shared_ptr<Service> service)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_service = std::move(service);
    }

private:
    std::mutex m_lock;
    std::shared_ptr<Service> m_service;
};

} // namespace platform
