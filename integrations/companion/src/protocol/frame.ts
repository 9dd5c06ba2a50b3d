// Frame layout shared by every message to and from the device:
//
//   0  A5 6C            header
//   2  length (LE16)    whole frame, header and trailer included: 20 + body
//   4  address 1, 2     device address bytes (0x81 0xFF for discovery requests)
//   6  interface        1 = network (UDP), 0 = serial
//   7  nine zero bytes
//  16  command code
//  17  body
//  17+N checksum (LE16) sum of bytes 0 .. 16+N, modulo 65536
//  19+N AE              trailer

export const FRAME_HEADER_1 = 0xa5
export const FRAME_HEADER_2 = 0x6c
export const FRAME_TRAILER = 0xae
export const FRAME_OVERHEAD = 20
export const MAX_FRAME_SIZE = 1056
export const OUT_FRAME_CAPACITY = 128
export const CODE_OFFSET = 16
export const BODY_OFFSET = 17

export const DEVICE_ADDRESS_1 = 0xa1
export const DEVICE_ADDRESS_2 = 0xff
export const DISCOVERY_ADDRESS_1 = 0x81
export const DISCOVERY_ADDRESS_2 = 0xff
export const DISCOVERY_CODE = 0xff

/** Interface byte of frames sent over UDP (0 is the serial line). */
export const IFACE_UDP = 1
export const IFACE_SERIAL = 0

/** 16-bit sum of `count` bytes from the start of `data`. */
export function frameSum(data: Uint8Array, count: number): number {
	let sum = 0
	for (let i = 0; i < count; i++) sum = (sum + data[i]) & 0xffff
	return sum
}

/**
 * One whole frame with the given body. Outgoing commands fit into 128 bytes, as
 * the device's command buffer; `capacity` is raised only for the device's own
 * replies (test fixtures).
 */
export function buildFrame(
	code: number,
	body: ArrayLike<number> = [],
	options: { iface?: number; address1?: number; address2?: number; capacity?: number } = {},
): Buffer {
	const total = FRAME_OVERHEAD + body.length
	if (total > (options.capacity ?? OUT_FRAME_CAPACITY)) throw new RangeError(`frame of ${total} bytes is too long`)
	const frame = Buffer.alloc(total)
	frame[0] = FRAME_HEADER_1
	frame[1] = FRAME_HEADER_2
	frame.writeUInt16LE(total, 2)
	frame[4] = options.address1 ?? DEVICE_ADDRESS_1
	frame[5] = options.address2 ?? DEVICE_ADDRESS_2
	frame[6] = options.iface ?? IFACE_UDP
	frame[CODE_OFFSET] = code & 0xff
	for (let i = 0; i < body.length; i++) frame[BODY_OFFSET + i] = body[i] & 0xff
	const end = BODY_OFFSET + body.length
	frame.writeUInt16LE(frameSum(frame, end), end)
	frame[end + 2] = FRAME_TRAILER
	return frame
}

/** The discovery request: address 0x81 0xFF, code 0xFF, no body. */
export function discoveryFrame(iface = IFACE_UDP): Buffer {
	return buildFrame(DISCOVERY_CODE, [], { iface, address1: DISCOVERY_ADDRESS_1, address2: DISCOVERY_ADDRESS_2 })
}

/** True when `frame` is one whole frame: header, length field, trailer and checksum. */
export function isValidFrame(frame: Uint8Array): boolean {
	const n = frame.length
	if (n < FRAME_OVERHEAD || n > MAX_FRAME_SIZE) return false
	if (frame[0] !== FRAME_HEADER_1 || frame[1] !== FRAME_HEADER_2 || frame[n - 1] !== FRAME_TRAILER) return false
	if (frame[2] + 256 * frame[3] !== n) return false
	return frameSum(frame, n - 3) === frame[n - 3] + 256 * frame[n - 2]
}

/**
 * The whole frames in one datagram, in order. Bytes that start no valid frame
 * (garbage, a false header, a bad checksum) are skipped one at a time. A
 * datagram is read on its own: the device sends each reply in one datagram,
 * and bytes of different datagrams never join.
 */
export function framesIn(data: Uint8Array): Buffer[] {
	const frames: Buffer[] = []
	let i = 0
	while (i + FRAME_OVERHEAD <= data.length) {
		if (data[i] === FRAME_HEADER_1 && data[i + 1] === FRAME_HEADER_2) {
			const length = data[i + 2] + 256 * data[i + 3]
			if (length >= FRAME_OVERHEAD && i + length <= data.length) {
				const candidate = data.subarray(i, i + length)
				if (isValidFrame(candidate)) {
					frames.push(Buffer.from(candidate))
					i += length
					continue
				}
			}
		}
		i++
	}
	return frames
}

/** Lower-case hexadecimal byte pairs separated by single blanks, as `lv4420ctl --dry-run` prints them. */
export function hexLine(frame: Uint8Array): string {
	return Array.from(frame, (b) => b.toString(16).padStart(2, '0')).join(' ')
}
