// A device's side files on arbitrary bytes, read as its module file (gsd.set)
// and as its symbol file: the parameter text of the device record keeps the
// raw text's own part first, the project ID is one line of UTF-8, and the
// record's text never passes its field.
#include "app/tarvik_app.h"
#include "fuzz_support.h"
#include "plant/device.h"
#include "platform/text.h"
#include "ui/log_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    LogCapture log;
    CTarvikApp& app = theApp();
    app.Reset();
    app.m_strDevicePath = (fuzz::Scratch() / "device").string();
    fuzz::WriteInput("device/slave/gsd.set", data, size);
    fuzz::WriteInput("device/slave/plc.sym", data, size);

    const std::string gsd = ProcessDeviceParameters("S3", "slave.gsd;slave;rest", app.m_strDevicePath);
    fuzz::Check(gsd == "rest" || gsd.starts_with("rest;"), "the raw text's own part comes first");
    const std::string sym = ProcessDeviceParameters("N", "slave/plc.sym;slave;rest", app.m_strDevicePath);
    fuzz::Check(sym.ends_with(";rest"), "the project ID goes before the raw text's own part");
    const std::string_view id = std::string_view(sym).substr(0, sym.size() - 5);
    fuzz::Check(isValidUtf8(id), "the project ID is UTF-8");
    fuzz::Check(id.find('\n') == std::string_view::npos, "the project ID is one line");

    CDeviceReader devices(app);
    devices.AddDevice(
        {1, "Slave", "ET200", -1, "S3", "slave/plc.sym;slave;" + std::string(fuzz::AsText(data, size)) + ";slave.gsd"});
    fuzz::Check(devices.GetAt(0).m_nTextLength <= CDevice::kMaxText, "the record's text fits its field");
    return 0;
}
