/*
 * Matches made devices to hardware records, saves their settings into the document, and gives
 * failures a common wording.
 */
#include "device/Connections.h"

#include <stdexcept>

#include "config/Manager.h"
#include "xstl/exceptions.h"

namespace Orvik::Device::Detail {

void SettingsExport(const std::vector<Made>& devices, std::vector<Config::Node::CHardware>& records)
{
    std::vector<bool> used(records.size(), false);
    const auto matches = [&](std::size_t k, const Made& made) {
        return !used[k] && records[k].kind == made.kind && records[k].block.id == made.id;
    };
    for (std::size_t position = 0; position < devices.size(); ++position) {
        const Made& made = devices[position];
        // The own position is tried first, so records sharing kind and id pair up in order. A
        // device list sorted by id can differ from the record order, hence the search.
        std::size_t k = position;
        if (k >= records.size() || !matches(k, made)) {
            for (k = 0; k < records.size() && !matches(k, made); ++k) {
            }
        }
        if (k == records.size()) continue;
        used[k] = true;
        made.device->ExportSettings(records[k].block);
    }
}

void DocumentStore(const std::vector<Made>& devices, const std::string& path)
{
    Config::CManager document(path);
    SettingsExport(devices, document.hardware);
    document.Write(path);
}

void Translated(const std::string& path, bool arguments, const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::invalid_argument&) {
        if (!arguments) throw;
        throw std::invalid_argument("file");
    } catch (const xstl::bad_checksum&) {
        // This handler has to stay ahead of the io_error one, which would otherwise catch the
        // checksum failure too and lose its type.
        throw xstl::bad_checksum(path);
    } catch (const xstl::io_error&) {
        throw xstl::io_error(path);
    }
}

} // namespace Orvik::Device::Detail
