// The driver models the simulator knows.
#include "sim/devices/models.h"

#include "sim/devices/pcicheck.h"
#include "sim/kernel/charset.h"

#include <deque>

namespace sim::devices {

IoAnswer Driver::Request(const std::string&, const IoRequest&) {
    return IoAnswer::Failed(ERROR_INVALID_FUNCTION);
}

IoAnswer Driver::Resume(const std::string&, const IoRequest&) {
    return IoAnswer::Pending();
}

namespace {

// The ASPI kernel driver: one device named after its service ("\\.\Aspi32" for the
// service Aspi32). It answers no requests yet.
class AspiDriver : public Driver {
public:
    explicit AspiDriver(std::string service) : service_(std::move(service)) {}
    std::vector<std::string> Devices() const override { return {service_}; }

private:
    std::string service_;
};

std::unique_ptr<Driver> MakeAspi(const std::string& service) {
    return std::make_unique<AspiDriver>(service);
}

std::deque<Model>& Models() {
    static std::deque<Model> models = {
        {"aspi", MakeAspi},
        {"pcicheck", MakePciCheckDriver},
    };
    return models;
}

} // namespace

const Model* FindModel(const std::string& name) {
    for (const Model& m : Models())
        if (charset::EqualNoCase(m.name, name))
            return &m;
    return nullptr;
}

bool RegisterModel(const Model& model) {
    if (!model.name || !model.make || FindModel(model.name))
        return false;
    Models().push_back(model);
    return true;
}

} // namespace sim::devices
