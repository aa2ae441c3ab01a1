// velquor._velquor: the compiled half of the velquor package. Converts
// Python arguments and results for Session, releases the interpreter lock
// around every exchange with the board, and turns every C++ exception into
// one of the package's exceptions (velquor._errors).

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <new>

#include "core/PlatformError.h"
#include "core/SpeedDivisor.h"
#include "core/Version.h"
#include "python/src/Session.h"

namespace py = pybind11;

namespace {

std::vector<std::uint8_t> ToBytes(const py::bytes& data) {
    const std::string_view view = data;
    return {view.begin(), view.end()};
}

py::bytes FromBytes(const std::vector<std::uint8_t>& data) {
    return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

// A long wait asks now and then whether Ctrl+C (or another signal handler)
// wants it to end; the handler's exception ends the wait.
void CheckSignals() {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// Raises an exception class of velquor._errors with the message and, for a
// refused line, its line and column.
[[noreturn]] void Raise(const char* name, const std::string& message, const py::dict& attributes = {}) {
    const py::object cls = py::module_::import("velquor._errors").attr(name);
    py::object error = cls(message);
    for (const auto& item : attributes) py::setattr(error, item.first, item.second);
    PyErr_SetObject(cls.ptr(), error.ptr());
    throw py::error_already_set();
}

void Translate(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const py::error_already_set&) {
        throw;
    } catch (const py::builtin_exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const pyv::BoardNotFound& e) {
        Raise("BoardNotFound", e.what());
    } catch (const pyv::BoardLost& e) {
        Raise("BoardLost", e.what());
    } catch (const pyv::LineRefused& e) {
        py::dict a;
        a["line"] = e.line;
        a["column"] = e.column ? py::object(py::int_(*e.column)) : py::object(py::none());
        Raise("LineRefused", e.what(), a);
    } catch (const pyv::SpeedOutOfRange& e) {
        Raise("SpeedOutOfRange", e.what());
    } catch (const pyv::SessionClosed& e) {
        Raise("BoardClosed", e.what());
    } catch (const std::invalid_argument& e) {
        // Arguments the core refused before anything was sent.
        PyErr_SetString(PyExc_ValueError, e.what());
        throw py::error_already_set();
    } catch (const std::exception& e) {
        Raise("Error", e.what());
    }
}

}  // namespace

PYBIND11_MODULE(_velquor, m) {
    m.doc() = "The compiled part of velquor: the board's sessions over the program's core.";
    py::register_exception_translator(&Translate);

    m.attr("__version__") = VelquorVersion;
    m.attr("USART_MIN_SPEED") = UsartMinSpeed;
    m.attr("USART_MAX_SPEED") = UsartMaxSpeed;

    py::class_<pyv::DeviceEntry>(m, "DeviceEntry", "One HID interface carrying the board's USB IDs.")
        .def_readonly("path", &pyv::DeviceEntry::path, "The interface's device path.")
        .def_readonly("board", &pyv::DeviceEntry::board, "Whether it is the board (the first one identified).")
        .def_readonly("opens", &pyv::DeviceEntry::opens, "Whether it could be opened.")
        .def_readonly("description", &pyv::DeviceEntry::description, "Manufacturer and product string, when it opens.")
        .def_readonly("reason", &pyv::DeviceEntry::reason,
                      "Why it cannot be opened (may be empty), when it does not open.")
        .def("__repr__", [](const pyv::DeviceEntry& e) {
            std::string text = "DeviceEntry(path=" + py::repr(py::str(e.path)).cast<std::string>() +
                               ", board=" + (e.board ? "True" : "False");
            if (e.opens) text += ", description=" + py::repr(py::str(e.description)).cast<std::string>();
            else text += ", opens=False, reason=" + py::repr(py::str(e.reason)).cast<std::string>();
            return text + ")";
        });

    m.def(
        "list_devices",
        [](bool simulate) {
            py::gil_scoped_release release;
            return pyv::ListDevices(simulate);
        },
        py::arg("simulate") = false, "Every HID interface with the board's IDs, as `velquor-cli list` shows them.");
    m.def("usart_divisor", &pyv::UsartDivisor, py::arg("baudrate"),
          "The divisor byte the board takes for a USART speed; SpeedOutOfRange outside its range.");
    m.def("usart_real_rate", &pyv::UsartRealRate, py::arg("divisor"),
          "The speed in bit/s the board's USART runs at with this divisor: 750000 / (divisor + 1).");
    m.def(
        "usart_rate_warning", [](std::int32_t baudrate) { return UsartRateWarning(baudrate); }, py::arg("baudrate"),
        "The warning the programs give when the board's rate for this speed is more than 2 % away from it; "
        "empty when it is close enough.");

    m.def(
        "eeprom_part",
        [](const std::string& name) {
            const mem::EepromPart part = pyv::EepromPartNamed(name);
            return py::make_tuple(part.name, part.size, part.pageSize);
        },
        py::arg("name"), "A known 24-series part: (name, size in bytes, page size); ValueError for others.");
    m.def(
        "eeprom_check_address",
        [](const std::string& name, std::uint8_t address) {
            try {
                mem::CheckDeviceAddress(pyv::EepromPartNamed(name), address);
            } catch (const PlatformError& e) {
                throw py::value_error(e.what());
            }
        },
        py::arg("name"), py::arg("address"),
        "ValueError when a part cannot answer on this 7-bit address (range, block-select bits).");
    m.def(
        "eeprom_parts",
        [] {
            py::list names;
            for (const mem::EepromPart& part : mem::KnownParts()) names.append(part.name);
            return names;
        },
        "The names of the known 24-series parts, smallest first.");

    using S = pyv::Session;
    py::class_<S>(m, "Session", "One open board; see velquor.Board for the documented interface.")
        .def(py::init([](bool simulate, const std::string& trace) {
                 py::gil_scoped_release release;
                 return std::make_unique<S>(simulate, trace);
             }),
             py::arg("simulate") = false, py::arg("trace") = "")
        .def("close", &S::Close, py::call_guard<py::gil_scoped_release>())
        .def_property_readonly("closed", &S::Closed)
        .def_property_readonly("simulated", &S::Simulated)
        .def_property_readonly("path", &S::Path)
        .def("usart_configure", &S::UsartConfigure, py::call_guard<py::gil_scoped_release>())
        .def("usart_start", &S::UsartStart, py::call_guard<py::gil_scoped_release>())
        .def("usart_stop", &S::UsartStop, py::call_guard<py::gil_scoped_release>())
        .def("usart_write",
             [](S& s, const py::bytes& data) {
                 const std::vector<std::uint8_t> bytes = ToBytes(data);
                 py::gil_scoped_release release;
                 s.UsartWrite(bytes);
             })
        .def("usart_read",
             [](S& s, std::size_t size, std::optional<double> timeout) {
                 std::vector<std::uint8_t> out;
                 {
                     py::gil_scoped_release release;
                     out = s.UsartRead(size, timeout, CheckSignals);
                 }
                 return FromBytes(out);
             })
        .def("usart_in_waiting", &S::UsartInWaiting, py::call_guard<py::gil_scoped_release>())
        .def("usart_reset_input", &S::UsartResetInput, py::call_guard<py::gil_scoped_release>())
        .def("spi_configure", &S::SpiConfigure, py::call_guard<py::gil_scoped_release>())
        .def("spi_stop", &S::SpiStop, py::call_guard<py::gil_scoped_release>())
        .def("spi_write",
             [](S& s, std::uint8_t address, const py::bytes& data) {
                 const std::vector<std::uint8_t> bytes = ToBytes(data);
                 py::gil_scoped_release release;
                 s.SpiWrite(address, bytes);
             })
        .def("spi_read",
             [](S& s, std::uint8_t address, std::size_t count) {
                 std::vector<std::uint8_t> out;
                 {
                     py::gil_scoped_release release;
                     out = s.SpiRead(address, count);
                 }
                 return FromBytes(out);
             })
        .def("spi_listen",
             [](S& s, double timeout, std::optional<std::size_t> count) {
                 std::vector<std::uint8_t> out;
                 {
                     py::gil_scoped_release release;
                     out = s.SpiListen(timeout, count, CheckSignals);
                 }
                 return FromBytes(out);
             })
        .def("i2c_configure", &S::I2cConfigure, py::call_guard<py::gil_scoped_release>())
        .def("i2c_disable", &S::I2cDisable, py::call_guard<py::gil_scoped_release>())
        .def("i2c_read",
             [](S& s, std::uint8_t address, std::optional<std::uint8_t> reg, std::size_t count) {
                 std::vector<std::uint8_t> out;
                 {
                     py::gil_scoped_release release;
                     out = s.I2cRead(address, reg, count);
                 }
                 return FromBytes(out);
             })
        .def("i2c_write",
             [](S& s, std::uint8_t address, const py::bytes& data) {
                 const std::vector<std::uint8_t> bytes = ToBytes(data);
                 py::gil_scoped_release release;
                 s.I2cWrite(address, bytes);
             })
        .def("i2c_transfer",
             [](S& s, const std::string& line) {
                 std::vector<std::uint8_t> out;
                 {
                     py::gil_scoped_release release;
                     out = s.I2cTransfer(line);
                 }
                 return FromBytes(out);
             })
        .def("eeprom_run",
             [](S& s, const std::string& kind, const std::string& part, std::uint8_t address, std::uint32_t offset,
                std::optional<std::uint32_t> length, const py::bytes& data, bool verifyWrites, std::uint8_t fill) {
                 mem::JobOrder order;
                 if (kind == "read") order.kind = mem::JobKind::Read;
                 else if (kind == "write") order.kind = mem::JobKind::Write;
                 else if (kind == "verify") order.kind = mem::JobKind::Verify;
                 else if (kind == "erase") order.kind = mem::JobKind::Erase;
                 else throw py::value_error("unknown EEPROM job '" + kind + "'");
                 order.part = pyv::EepromPartNamed(part);
                 order.device7 = address;
                 order.offset = offset;
                 order.length = length;
                 order.verifyWrites = verifyWrites;
                 order.fill = fill;
                 const std::vector<std::uint8_t> bytes = ToBytes(data);
                 if (!bytes.empty()) order.image.Put(offset, bytes);
                 pyv::EepromOutcome out;
                 {
                     py::gil_scoped_release release;
                     out = s.EepromRun(order, CheckSignals);
                 }
                 py::list mismatches;
                 for (const auto& m : out.mismatches) mismatches.append(py::make_tuple(m.offset, m.expected, m.found));
                 return py::make_tuple(FromBytes(out.data), out.done, out.total, out.mismatchCount, mismatches);
             })
        .def("rtc_get",
             [](S& s, std::uint8_t address) {
                 mem::RtcTime t;
                 {
                     py::gil_scoped_release release;
                     t = s.RtcGet(address);
                 }
                 return py::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.weekday, t.halted);
             })
        .def("rtc_set",
             [](S& s, std::uint8_t address, int year, int month, int day, int hour, int minute, int second,
                int weekday) {
                 mem::RtcTime t;
                 t.year = year;
                 t.month = month;
                 t.day = day;
                 t.hour = hour;
                 t.minute = minute;
                 t.second = second;
                 t.weekday = weekday;
                 py::gil_scoped_release release;
                 s.RtcSet(address, t);
             })
        .def("simulate_unplug", &S::SimulateUnplug, py::call_guard<py::gil_scoped_release>())
        .def("simulate_replug", &S::SimulateReplug, py::call_guard<py::gil_scoped_release>());
}
