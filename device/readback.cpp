/*
 * Replays a command's frames on a device model seeded with the reply. A value the replay still
 * changes is one the reply fails to show, found by comparing both states leaf by leaf as JSON.
 */
#include "device/readback.h"

#include "device/devicemodel.h"
#include "device/statusjson.h"
#include "link/frame.h"

QStringList unshownChanges(const StatusPayload &reply, const QVector<QByteArray> &frames,
                           std::optional<bool> switcherMode)
{
    StatusPayload start = reply;
    if (switcherMode)
        start.switcherMode = *switcherMode;
    DeviceModel model;
    model.setStatus(start);
    for (const QByteArray &frame : frames) {
        if (frame.size() > lv::CodeOffset &&
            DeviceModel::reportsEffectOf(uchar(frame[lv::CodeOffset])))
            model.apply(frame);
    }
    StatusPayload predicted = model.status();
    // The assumed mode only steers the replay; left in place, it would itself be listed as a
    // difference.
    if (switcherMode)
        predicted.switcherMode = reply.switcherMode;
    return unmetExpectations(flattenJson(statusToJson(predicted)), statusToJson(reply));
}
