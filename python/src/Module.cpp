// velquor._velquor: the compiled half of the velquor package. Converts
// Python arguments and results for the board session (session/ through
// pyv::Session), releases the interpreter lock around every exchange with
// the board, and turns every C++ exception into one of the package's
// exceptions (velquor._errors).

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <limits>
#include <new>
#include <sstream>
#include <type_traits>

#include "core/DeviceAddress.h"
#include "core/EepromParts.h"
#include "core/EntryText.h"
#include "core/I2cLine.h"
#include "core/MemoryFile.h"
#include "core/PlatformError.h"
#include "core/RtcTime.h"
#include "core/SpeedDivisor.h"
#include "core/SpiSpeeds.h"
#include "core/Version.h"
#include "python/src/Session.h"
#include "session/Smbus.h"

namespace py = pybind11;

namespace {

using S = pyv::Session;
using session::Bus;

// A line that its grammar refuses; nothing of it was sent.
struct LineRefused : std::runtime_error {
    // Keeps the caller's own text and the grammar's column so Translate can put both on the raised
    // exception.
    LineRefused(const PlatformError& error, std::string lineText)
        : std::runtime_error(error.what()), line(std::move(lineText)), column(error.Column()) {}
    std::string line;
    std::size_t column;  // from 1; 0 when the grammar names none
};
// A USART speed whose divisor does not fit the board's byte.
struct SpeedOutOfRange : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Clock registers that hold no time: the device answered, but not as a
// clock does.
struct ClockUnreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Copies the bytes object's content; empty bytes give an empty vector.
std::vector<std::uint8_t> ToBytes(const py::bytes& data) {
    const std::string_view view = data;
    return {view.begin(), view.end()};
}

py::bytes FromBytes(const std::vector<std::uint8_t>& data) {
    return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

// The ints 0 to 255, made once: a list of bytes is built from them with a
// reference count step each.
PyObject* const* ByteInts() {
    // Built on the first call only; nothing here releases these references, so the cache stays
    // alive for the process.
    static const std::array<PyObject*, 256> ints = [] {
        std::array<PyObject*, 256> made{};
        for (int i = 0; i < 256; ++i) made[static_cast<std::size_t>(i)] = PyLong_FromLong(i);
        return made;
    }();
    return ints.data();
}

// A list of ints, built here rather than from bytes in Python (what smbus2
// hands back for its block reads).
py::list ToList(const std::vector<std::uint8_t>& data) {
    // PyList_New leaves every slot empty; PyList_SET_ITEM fills one and takes over a reference,
    // which is why each cached int is increfed first.
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(data.size()));
    if (!list) throw py::error_already_set();
    PyObject* const* ints = ByteInts();
    for (std::size_t i = 0; i < data.size(); ++i) {
        PyObject* value = ints[data[i]];
        Py_INCREF(value);
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), value);
    }
    // Takes over the new list's own reference, so no count is added or lost.
    return py::reinterpret_steal<py::list>(list);
}

// A 7-bit device address as Python gives it: any int, checked by core
// (the message names it as given when it is no byte at all).
struct Address {
    mem::Device7 device;
    std::string text;
};

// A value outside 0 to 255 becomes the largest 32-bit value, which core refuses, with the text
// kept for its message. For example, -5 gives value 0xFFFFFFFF and text "-5", while 0x50 gives
// value 0x50 and empty text.
Address ToAddress(std::int64_t value, bool allAddresses) {
    Address a;
    a.device.range = allAddresses ? mem::AddressRange::All : mem::AddressRange::Ordinary;
    if (value < 0 || value > 0xFF) {
        a.device.value = std::numeric_limits<std::uint32_t>::max();
        a.text = std::to_string(value);
    } else {
        a.device.value = static_cast<std::uint32_t>(value);
    }
    return a;
}

// Refuses an address outside its range before anything is claimed or sent.
mem::Device7 Checked(const Address& a) {
    // The check is mem::CheckedAddress's; when it passes, the device comes back unchanged.
    mem::CheckedAddress(a.device, a.text);
    return a.device;
}

// A long wait asks now and then whether Ctrl+C (or another signal handler)
// wants it to end; the handler's exception ends the wait.
void CheckSignals() {
    // Called from inside waits that run with the lock released, so the lock is taken back for the
    // check and dropped again when this returns.
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// Hands the session's reports (a trace write that failed) on as warnings.
void Warn(S& s) {
    // PyErr_WarnEx fails when warnings are filtered into errors; that error is then raised.
    for (const std::string& message : s.TakeReports())
        if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) throw py::error_already_set();
}

// Runs f (which takes the session) without the interpreter lock, then
// warns what the session reported meanwhile.
template <class F>
auto Released(S& s, F&& f) {
    using R = std::invoke_result_t<F, S&>;
    // The release scope closes before Warn, because Warn calls the Python C API and needs the
    // lock.
    if constexpr (std::is_void_v<R>) {
        {
            py::gil_scoped_release release;
            f(s);
        }
        Warn(s);
    } else {
        // An optional holds the result so R needs no default constructor; it is filled inside the
        // released scope.
        std::optional<R> result;
        {
            py::gil_scoped_release release;
            result.emplace(f(s));
        }
        Warn(s);
        return std::move(*result);
    }
}

// One bus operation of the session, with the board claimed and the
// interpreter lock released.
template <class F>
auto OnBus(S& s, F&& operation) {
    // Session::Run receives the bus operation; Released adds the lock release and the warnings.
    return Released(s, [&](S& session) { return session.Run(operation); });
}

// Raises an exception class of velquor._errors with the message and the
// attributes given.
[[noreturn]] void Raise(const char* name, const std::string& message, const py::dict& attributes = {}) {
    // The class is looked up on each raise; its instance gets the message first, then each
    // attribute.
    const py::object cls = py::module_::import("velquor._errors").attr(name);
    py::object error = cls(message);
    for (const auto& item : attributes) py::setattr(error, item.first, item.second);
    // Setting the instance as the current error and throwing error_already_set lets pybind11 pass
    // it to Python unchanged.
    PyErr_SetObject(cls.ptr(), error.ptr());
    throw py::error_already_set();
}

[[noreturn]] void RaiseValueError(const char* message) {
    PyErr_SetString(PyExc_ValueError, message);
    throw py::error_already_set();
}

// Python errors, pybind11's own exceptions and bad_alloc pass through as they are. The clauses
// below are tried in order, so PlatformError and invalid_argument map to ValueError before the
// catch-all. ClockUnreadable has no clause of its own and ends as "Error".
void Translate(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const py::error_already_set&) {
        throw;
    } catch (const py::builtin_exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const session::BoardNotFound& e) {
        // The hint follows after ": " only when there is one.
        Raise("BoardNotFound", e.Hint().empty() ? std::string(e.what()) : std::string(e.what()) + ": " + e.Hint());
    } catch (const session::BoardLost& e) {
        Raise("BoardLost", e.what());
    } catch (const session::NoReply& e) {
        Raise("NoReply", e.what());
    } catch (const session::SmbusError& e) {
        py::dict a;
        // A PEC failure gets EBADMSG; every other SMBus failure kind gets EPROTO.
        a["errno"] = e.What() == session::SmbusError::Kind::Pec ? EBADMSG : EPROTO;
        Raise("SmbusError", e.what(), a);
    } catch (const LineRefused& e) {
        py::dict a;
        a["line"] = e.line;
        // Column 0 means no column, given to Python as None.
        a["column"] = e.column ? py::object(py::int_(e.column)) : py::object(py::none());
        Raise("LineRefused", e.what(), a);
    } catch (const SpeedOutOfRange& e) {
        Raise("SpeedOutOfRange", e.what());
    } catch (const pyv::SessionClosed& e) {
        Raise("BoardClosed", e.what());
    } catch (const PlatformError& e) {
        // Input the core refused before anything was sent.
        RaiseValueError(e.what());
    } catch (const std::invalid_argument& e) {
        RaiseValueError(e.what());
    } catch (const std::exception& e) {
        Raise("Error", e.what());
    }
}

// Faults without simulate are refused before any name is read. An unknown fault name's StartError
// becomes invalid_argument and so reaches Python as ValueError.
session::StartOptions StartOptionsFrom(bool simulate, const std::vector<std::string>& faults,
                                       const std::string& trace) {
    if (!faults.empty() && !simulate)
        throw std::invalid_argument("faults are those of the simulated board: add simulate=True");
    session::StartOptions options;
    options.simulate = simulate;
    try {
        options.faults = session::FaultsFromNames(faults);
    } catch (const session::StartError& e) {
        throw std::invalid_argument(e.what());
    }
    options.traceFile = trace;
    return options;
}

// Clamping keeps values beyond 32 bits from wrapping. For example, 5000000000 becomes 2147483647,
// which core refuses, and the message still names 5000000000.
std::int32_t Speed(std::int64_t baudrate) {
    // A speed that is no 32-bit number is as far out of range as the core's
    // nearest refusal.
    const auto speed =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(baudrate, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
    try {
        // Called only as a check; the divisor itself is not used here.
        UsartSpeedDivisorByte(speed);
    } catch (const PlatformError& e) {
        throw SpeedOutOfRange(std::string(e.what()) + ", not " + std::to_string(baudrate));
    }
    return speed;
}

mem::EepromPart PartNamed(const std::string& name) {
    if (const std::optional<mem::EepromPart> part = mem::FindPart(name)) return *part;
    std::string known;
    // The known names are joined with ", " for the message.
    for (const mem::EepromPart& p : mem::KnownParts()) known += (known.empty() ? "" : ", ") + p.name;
    throw std::invalid_argument("unknown EEPROM part '" + name + "'; known parts: " + known);
}

void BindModuleFunctions(py::module_& m) {
    m.attr("__version__") = VelquorVersion;
    m.attr("USART_MIN_SPEED") = UsartMinSpeed;
    m.attr("USART_MAX_SPEED") = UsartMaxSpeed;
    py::list speeds;
    // A whole rate becomes an int, e.g. 1000.0 becomes 1000; a rate like 62.5 stays a float.
    for (const SpiSpeed& speed : SpiSpeeds) {
        // Whole rates as ints, as a script writes them.
        if (speed.kHz == static_cast<double>(static_cast<long>(speed.kHz))) speeds.append(static_cast<long>(speed.kHz));
        else speeds.append(speed.kHz);
    }
    m.attr("SPI_SPEEDS_KHZ") = py::tuple(speeds);
    // A percent becomes a fraction, e.g. 2 becomes 0.02.
    m.attr("SPEED_TOLERANCE") = UsartRateTolerancePercent / 100.0;
    m.attr("SMBUS_BLOCK_MAX") = session::SmbusBlockMax;

    py::class_<session::DeviceEntry>(m, "DeviceEntry", "One HID interface carrying the board's USB IDs.")
        .def_readonly("path", &session::DeviceEntry::path, "The interface's device path.")
        .def_readonly("board", &session::DeviceEntry::board, "Whether it is the board (the first one identified).")
        .def_readonly("opens", &session::DeviceEntry::opens, "Whether it could be opened.")
        .def_readonly("description", &session::DeviceEntry::description,
                      "Manufacturer and product string, when it opens.")
        .def_readonly("reason", &session::DeviceEntry::reason,
                      "Why it cannot be opened (may be empty), when it does not open.")
        .def("__repr__", [](const session::DeviceEntry& e) {
            // The representation shows the description for an interface that opens, and
            // opens=False with the reason for one that does not.
            std::string text = "DeviceEntry(path=" + py::repr(py::str(e.path)).cast<std::string>() +
                               ", board=" + (e.board ? "True" : "False");
            if (e.opens) text += ", description=" + py::repr(py::str(e.description)).cast<std::string>();
            else text += ", opens=False, reason=" + py::repr(py::str(e.reason)).cast<std::string>();
            return text + ")";
        });

    m.def(
        "list_devices",
        [](bool simulate, const std::vector<std::string>& faults) {
            // Options are checked while the lock is held. The release lasts until the lambda
            // returns, so the entries are converted to Python with the lock back.
            const session::StartOptions options = StartOptionsFrom(simulate, faults, {});
            py::gil_scoped_release release;
            return pyv::ListDevices(options).entries;
        },
        py::arg("simulate") = false, py::arg("faults") = std::vector<std::string>{},
        "Every HID interface with the board's IDs, as `velquor-cli list` shows them.");
    m.def(
        "usart_rate",
        [](std::int64_t baudrate) {
            // An out-of-range speed raises SpeedOutOfRange before any rate is worked out.
            const std::int32_t speed = Speed(baudrate);
            return py::make_tuple(UsartRateFor(speed).bitsPerSecond, UsartRateWarning(speed));
        },
        py::arg("baudrate"),
        "(the rate in bit/s the board really runs at for this speed, the programs' warning when it is more "
        "than 2 % away or ''); SpeedOutOfRange for a speed the board cannot be set to.");
    m.def(
        "spi_speed_index",
        [](double kHz) {
            const std::optional<std::uint8_t> index = SpiSpeedIndex(kHz);
            return index ? py::object(py::int_(*index)) : py::object(py::none());
        },
        py::arg("khz"), "The board's speed code for an SPI rate in kHz, or None when it has no such rate.");
    m.def(
        "eeprom_part",
        [](const std::string& name) {
            const mem::EepromPart part = PartNamed(name);
            return py::make_tuple(part.name, part.size, part.pageSize);
        },
        py::arg("name"), "A known 24-series part: (name, size in bytes, page size); ValueError for others.");
    m.def(
        "eeprom_check_address",
        [](const std::string& name, std::int64_t address, bool allAddresses) {
            const Address a = ToAddress(address, allAddresses);
            // The cast to a byte comes only after Checked has passed, so the value fits.
            mem::CheckDeviceAddress(PartNamed(name), static_cast<std::uint8_t>(Checked(a).value), a.device.range);
        },
        py::arg("name"), py::arg("address"), py::arg("all_addresses") = false,
        "ValueError when a part cannot answer on this 7-bit address (range, block-select bits).");
    m.def(
        "eeprom_parts",
        [] {
            py::list names;
            for (const mem::EepromPart& part : mem::KnownParts()) names.append(part.name);
            return names;
        },
        "The names of the known 24-series parts, smallest first.");
    m.def(
        "memory_file_read",
        [](const py::object& source, const std::string& name, const std::optional<std::string>& format,
           std::uint64_t capacity, std::uint32_t binaryOffset) {
            mem::ImageRequest request;
            // Without a format, the request keeps its default format.
            if (format) request.format = mem::ParseFormat(*format);
            request.capacity = capacity;
            request.binaryOffset = binaryOffset;
            // A path is read by the core (kind and size checked first); bytes are the content.
            mem::ImageRead read = py::isinstance<py::bytes>(source)
                                      ? mem::ParseMemoryImage(std::string_view(source.cast<py::bytes>()), name, request)
                                      : mem::ReadMemoryFile(source.cast<std::string>(), request);
            // The stored error is thrown, and Translate maps it by its type.
            if (read.error) throw *read.error;
            py::list runs;
            // Each run becomes an (address, bytes) tuple in the order the image gives.
            for (const auto& [at, bytes] : read.image.Runs()) runs.append(py::make_tuple(at, FromBytes(bytes)));
            return py::make_tuple(std::string(mem::FormatWord(read.format)), runs);
        },
        py::arg("source"), py::arg("name"), py::arg("format"), py::arg("capacity"), py::arg("binary_offset"),
        "A memory file read whole: source a path (str) or the file's bytes, name what messages call it. "
        "(format read as: 'hex', 'srec' or 'bin'; [(address, bytes), ...] ascending). ValueError naming the "
        "line and column for a file refused.");
    m.def(
        "memory_file_format",
        [](const std::string& name) { return std::string(mem::FormatWord(mem::FormatForName(name))); }, py::arg("name"),
        "The format a memory file is written in by its name: 'hex', 'srec' or 'bin'.");
    m.def(
        "memory_file_text",
        [](const std::optional<std::string>& format, const std::string& name, const py::list& runs) {
            mem::MemoryImage image;
            for (const py::handle run : runs) {
                // Each run must cast to an (address, bytes) pair; the image gathers every run put.
                const auto [at, bytes] = run.cast<std::pair<std::uint32_t, py::bytes>>();
                image.Put(at, ToBytes(bytes));
            }
            return FromBytes([&] {
                const std::string text =
                    mem::MemoryFileText(format ? mem::ParseFormat(*format) : mem::FormatForName(name), image);
                return std::vector<std::uint8_t>(text.begin(), text.end());
            }());
        },
        py::arg("format"), py::arg("name"), py::arg("runs"),
        "The bytes of a memory file holding runs [(address, bytes), ...]: in format ('hex', 'srec', 'bin'), or "
        "by the name's extension when format is None (.hex Intel HEX, .s19/.s28/.s37/.srec S-records, else "
        "raw binary from address 0 with gaps as 0xFF).");
    // Raises only through Checked; a good address returns None.
    m.def(
        "check_address", [](std::int64_t address, bool allAddresses) { Checked(ToAddress(address, allAddresses)); },
        py::arg("address"), py::arg("all_addresses") = false,
        "ValueError when a 7-bit I2C address lies outside 0x03-0x77 (0x00-0x7F with all_addresses).");
    m.def(
        "smbus_pec", [](const py::bytes& data) { return session::SmbusPec(ToBytes(data)); }, py::arg("data"),
        "The SMBus packet error code (CRC-8, polynomial 0x07) over the bytes.");
}

// Each method converts and checks its arguments while the lock is held, then does only the board
// exchange through OnBus or Released.
void BindUsartAndSpi(py::class_<S>& c) {
    c.def("usart_configure",
          [](S& s, std::int64_t baudrate, std::uint8_t dataBits, std::uint8_t stopBitsIndex, std::uint8_t parityIndex,
             std::uint8_t modeIndex) {
              seq::UsartSettings settings;
              // Speed raises SpeedOutOfRange for an unsettable rate before the settings reach the
              // board.
              settings.divisor = UsartSpeedDivisorByte(Speed(baudrate));
              settings.dataBits = dataBits;
              settings.stopBitsIndex = stopBitsIndex;
              settings.parityIndex = parityIndex;
              settings.modeIndex = modeIndex;
              OnBus(s, [&](Bus& bus) { bus.UsartConfigure(settings); });
          })
        .def("usart_start", [](S& s) { OnBus(s, [](Bus& bus) { bus.UsartStart(); }); })
        .def("usart_stop", [](S& s) { OnBus(s, [](Bus& bus) { bus.UsartStop(); }); })
        .def("usart_write",
             [](S& s, const py::bytes& data) {
                 // The bytes object is read while the lock is still held; inside OnBus only the
                 // C++ copy is used.
                 const std::vector<std::uint8_t> bytes = ToBytes(data);
                 OnBus(s, [&](Bus& bus) { bus.UsartSend(bytes); });
             })
        .def("usart_read",
             [](S& s, std::size_t size, std::optional<double> timeout) {
                 // Goes through Released rather than OnBus and calls the session directly.
                 // CheckSignals lets Ctrl+C end the wait.
                 return FromBytes(
                     Released(s, [&](S& session) { return session.UsartRead(size, timeout, CheckSignals); }));
             })
        .def("usart_in_waiting", [](S& s) { return Released(s, [](S& session) { return session.UsartInWaiting(); }); })
        .def("usart_reset_input", [](S& s) { Released(s, [](S& session) { session.UsartResetInput(); }); })
        .def("spi_configure",
             [](S& s, double kHz, std::uint8_t roleIndex, std::uint8_t modeIndex, std::uint8_t methodIndex) {
                 // An unknown rate is refused with every rate the board has listed in the message.
                 const std::optional<std::uint8_t> speed = SpiSpeedIndex(kHz);
                 if (!speed) {
                     std::ostringstream text;
                     text << "the board has no SPI rate of " << kHz << " kHz; it has";
                     for (const SpiSpeed& rate : SpiSpeeds) text << ' ' << rate.text;
                     throw std::invalid_argument(text.str());
                 }
                 seq::SpiSettings settings;
                 settings.speedIndex = *speed;
                 settings.roleIndex = roleIndex;
                 settings.modeIndex = modeIndex;
                 settings.methodIndex = methodIndex;
                 OnBus(s, [&](Bus& bus) { bus.SpiConfigure(settings); });
             })
        .def("spi_stop", [](S& s) { OnBus(s, [](Bus& bus) { bus.SpiStop(); }); })
        .def("spi_write",
             [](S& s, std::uint8_t address, const py::bytes& data) {
                 // The line is built before the board is claimed.
                 const SpiLineScan line = session::SpiWriteLine(address, ToBytes(data));
                 OnBus(s, [&](Bus& bus) { bus.SpiRunLine(line); });
             })
        .def("spi_read",
             [](S& s, std::uint8_t address, std::size_t count) {
                 const SpiLineScan line = session::SpiReadLine(address, count);
                 // The bytes SpiRunLine returns are handed back as bytes.
                 return FromBytes(OnBus(s, [&](Bus& bus) { return bus.SpiRunLine(line); }));
             })
        .def("spi_listen", [](S& s, double timeout, std::optional<std::size_t> count) {
            // Like usart_read, the wait is on the session itself and can be ended by a signal.
            return FromBytes(Released(s, [&](S& session) { return session.SpiListen(timeout, count, CheckSignals); }));
        });
}

void BindI2c(py::class_<S>& c) {
    c.def("i2c_configure", [](S& s) { OnBus(s, [](Bus& bus) { bus.I2cConfigure(); }); })
        .def("i2c_disable", [](S& s) { OnBus(s, [](Bus& bus) { bus.I2cDisable(); }); })
        .def("i2c_read",
             [](S& s, std::int64_t address, bool all, std::optional<std::uint8_t> reg, std::uint32_t count) {
                 // The address is checked before the board is claimed.
                 const mem::Device7 device = Checked(ToAddress(address, all));
                 return ToList(OnBus(s, [&](Bus& bus) { return bus.RegisterGet(device, reg, count); }));
             })
        .def("i2c_write",
             [](S& s, std::int64_t address, bool all, std::optional<std::uint8_t> reg, const py::bytes& data) {
                 const mem::Device7 device = Checked(ToAddress(address, all));
                 const std::vector<std::uint8_t> bytes = ToBytes(data);
                 OnBus(s, [&](Bus& bus) { bus.RegisterSet(device, reg, bytes); });
             })
        .def("i2c_transfer",
             [](S& s, const std::string& text) {
                 // Read whole before anything goes out. Python hands its
                 // text over as UTF-8; the grammar reads characters.
                 const I2cLineScan scan = ScanI2cLine(DecodeUtf8(text).text);
                 // A refused line raises LineRefused with the caller's own text; nothing has gone
                 // out.
                 if (scan.error) throw LineRefused(*scan.error, text);
                 return FromBytes(OnBus(s, [&](Bus& bus) { return bus.I2cRunSteps(scan.steps); }));
             })
        .def("i2c_messages",
             [](S& s, const std::vector<std::tuple<std::int64_t, bool, py::bytes, std::uint32_t>>& given, bool all) {
                 std::vector<session::I2cMessage> messages;
                 // Every address is checked while building, so one bad address raises before any
                 // message is sent.
                 for (const auto& [address, read, data, length] : given) {
                     session::I2cMessage message;
                     message.device = Checked(ToAddress(address, all));
                     message.read = read;
                     message.bytes = ToBytes(data);
                     message.length = length;
                     messages.push_back(std::move(message));
                 }
                 // All messages go in one OnBus call, under one claim.
                 const auto read = OnBus(s, [&](Bus& bus) { return session::I2cTransfer(bus, messages); });
                 py::list out;
                 for (const auto& bytes : read) out.append(FromBytes(bytes));
                 return out;
             })
        .def("smbus",
             [](S& s, const std::string& call, std::int64_t address, bool all, std::uint8_t reg, std::int64_t value,
                const py::bytes& data, bool pec) -> py::object {
                 // The address is checked before the call name, so a bad address is reported even
                 // for an unknown call.
                 const mem::Device7 d = Checked(ToAddress(address, all));
                 const std::vector<std::uint8_t> bytes = ToBytes(data);
                 // value is cut to what each call takes, e.g. 0x1234 gives byte 0x34 and word
                 // 0x1234; quick uses only whether it is zero.
                 const auto byte = static_cast<std::uint8_t>(value);
                 const auto word = static_cast<std::uint16_t>(value);
                 if (call == "quick") OnBus(s, [&](Bus& bus) { session::SmbusQuick(bus, d, value != 0); });
                 else if (call == "receive_byte")
                     return py::int_(OnBus(s, [&](Bus& bus) { return session::SmbusReceiveByte(bus, d, pec); }));
                 else if (call == "send_byte") OnBus(s, [&](Bus& bus) { session::SmbusSendByte(bus, d, byte, pec); });
                 else if (call == "read_byte")
                     return py::int_(OnBus(s, [&](Bus& bus) { return session::SmbusReadByte(bus, d, reg, pec); }));
                 else if (call == "write_byte")
                     OnBus(s, [&](Bus& bus) { session::SmbusWriteByte(bus, d, reg, byte, pec); });
                 else if (call == "read_word")
                     return py::int_(OnBus(s, [&](Bus& bus) { return session::SmbusReadWord(bus, d, reg, pec); }));
                 else if (call == "write_word")
                     OnBus(s, [&](Bus& bus) { session::SmbusWriteWord(bus, d, reg, word, pec); });
                 else if (call == "process_call")
                     return py::int_(
                         OnBus(s, [&](Bus& bus) { return session::SmbusProcessCall(bus, d, reg, word, pec); }));
                 else if (call == "read_block")
                     return ToList(OnBus(s, [&](Bus& bus) { return session::SmbusReadBlock(bus, d, reg, pec); }));
                 else if (call == "write_block")
                     OnBus(s, [&](Bus& bus) { session::SmbusWriteBlock(bus, d, reg, bytes, pec); });
                 else if (call == "block_process_call")
                     return ToList(
                         OnBus(s, [&](Bus& bus) { return session::SmbusBlockProcessCall(bus, d, reg, bytes, pec); }));
                 else throw std::invalid_argument("unknown SMBus call '" + call + "'");
                 // Calls that send only, and quick, return None.
                 return py::none();
             });
}

void BindMemory(py::class_<S>& c) {
    c.def("eeprom_run",
          [](S& s, const std::string& kind, const std::string& part, std::int64_t address, bool all,
             std::uint32_t offset, std::optional<std::uint32_t> length, const py::bytes& data, bool verifyWrites,
             std::uint8_t fill) {
              mem::JobOrder order;
              // The job word picks the kind; any other word is refused before the part is looked
              // up.
              if (kind == "read") order.kind = mem::JobKind::Read;
              else if (kind == "write") order.kind = mem::JobKind::Write;
              else if (kind == "verify") order.kind = mem::JobKind::Verify;
              else if (kind == "erase") order.kind = mem::JobKind::Erase;
              else throw std::invalid_argument("unknown EEPROM job '" + kind + "'");
              order.part = PartNamed(part);
              const Address a = ToAddress(address, all);
              // Cast to a byte only after Checked has passed.
              order.device7 = static_cast<std::uint8_t>(Checked(a).value);
              order.addressRange = a.device.range;
              order.offset = offset;
              order.length = length;
              order.verifyWrites = verifyWrites;
              order.fill = fill;
              const std::vector<std::uint8_t> bytes = ToBytes(data);
              // Empty data leaves the image empty, as read and erase jobs give it.
              if (!bytes.empty()) order.image.Put(offset, bytes);
              const pyv::EepromOutcome out =
                  Released(s, [&](S& session) { return session.EepromRun(order, CheckSignals); });
              py::list mismatches;
              for (const mem::Mismatch& m : out.mismatches)
                  mismatches.append(py::make_tuple(m.offset, m.expected, m.found));
              // Returns (data, done, total, mismatch count, [(offset, expected, found), ...]).
              return py::make_tuple(FromBytes(out.data), out.done, out.total, out.mismatchCount, mismatches);
          })
        .def("rtc_get",
             [](S& s, std::int64_t address, bool all) {
                 const mem::Device7 device = Checked(ToAddress(address, all));
                 const mem::RtcTime t = OnBus(s, [&](Bus& bus) {
                     // A PlatformError from reading the clock becomes ClockUnreadable, so it does
                     // not reach Translate as ValueError.
                     try {
                         return bus.ClockGet(device);
                     } catch (const PlatformError& e) {
                         throw ClockUnreadable(e.what());
                     }
                 });
                 return py::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.weekday, t.halted);
             })
        .def("rtc_set",
             [](S& s, std::int64_t address, bool all, int year, int month, int day, int hour, int minute, int second) {
                 const mem::Device7 device = Checked(ToAddress(address, all));
                 // The weekday is the calendar's; the core refuses what the clock cannot hold.
                 const mem::RtcTime t = mem::CalendarTime(year, month, day, hour, minute, second);
                 // The time is built and checked before the board is claimed.
                 OnBus(s, [&](Bus& bus) { bus.ClockSet(device, t); });
             });
}

}  // namespace

PYBIND11_MODULE(_velquor, m) {
    m.doc() = "The compiled part of velquor: the board's sessions over the program's core.";
    // The translator is registered before any binding, so every bound call's exceptions pass
    // through Translate.
    py::register_exception_translator(&Translate);
    BindModuleFunctions(m);

    py::class_<S> c(m, "Session", "One open board; see velquor.Board for the documented interface.");
    // Options are checked with the lock held; the session is opened with the lock released.
    c.def(py::init([](bool simulate, const std::vector<std::string>& faults, const std::string& trace) {
              const session::StartOptions options = StartOptionsFrom(simulate, faults, trace);
              py::gil_scoped_release release;
              return std::make_unique<S>(options);
          }),
          py::arg("simulate") = false, py::arg("faults") = std::vector<std::string>{}, py::arg("trace") = "")
        .def("close", [](S& s) { Released(s, [](S& session) { session.Close(); }); })
        .def_property_readonly("closed", &S::Closed)
        .def_property_readonly("simulated", &S::Simulated)
        .def_property_readonly("path", &S::Path)
        .def(
            "_time_block_read",
            [](S& s, std::int64_t address, std::uint8_t reg, std::uint32_t count, std::size_t repeats) {
                // The benchmark's C++ side: the same claim and register read as
                // i2c_read, repeats times, with no Python in between.
                const mem::Device7 device = Checked(ToAddress(address, false));
                // The whole loop runs without the lock. Each read's bytes are discarded, and no
                // signal check runs until it ends.
                py::gil_scoped_release release;
                const auto start = std::chrono::steady_clock::now();
                for (std::size_t i = 0; i < repeats; ++i)
                    s.Run([&](Bus& bus) { return bus.RegisterGet(device, reg, count); });
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            },
            py::arg("address"), py::arg("register"), py::arg("count"), py::arg("repeats"),
            "Seconds taken by repeats register reads in C++ alone (bench/python_pair_bench.py).")
        .def(
            "_time_usart_round",
            [](S& s, const py::bytes& data, std::size_t repeats) {
                // The benchmark's C++ side of a USART round: the same send and
                // read as usart_write and usart_read, repeats times, with no
                // Python in between. Returns -1 when a round came back short.
                const std::vector<std::uint8_t> bytes = ToBytes(data);
                py::gil_scoped_release release;
                const auto start = std::chrono::steady_clock::now();
                for (std::size_t i = 0; i < repeats; ++i) {
                    s.Run([&](Bus& bus) { bus.UsartSend(bytes); });
                    // Each round waits at most 5 seconds, with an empty callback, so signals are
                    // not checked; one short round ends the timing with -1.
                    if (s.UsartRead(bytes.size(), 5.0, {}).size() != bytes.size()) return -1.0;
                }
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            },
            py::arg("data"), py::arg("repeats"),
            "Seconds taken by repeats USART rounds (send data, read as many back) in C++ alone "
            "(bench/python_pair_bench.py).")
        .def("simulate_unplug", &S::SimulateUnplug, py::call_guard<py::gil_scoped_release>())
        .def("simulate_replug", &S::SimulateReplug, py::call_guard<py::gil_scoped_release>());
    // The bus methods are added to the same Session class after its own methods.
    BindUsartAndSpi(c);
    BindI2c(c);
    BindMemory(c);
}
