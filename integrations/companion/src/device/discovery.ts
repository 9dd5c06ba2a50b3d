// LAN discovery: one request (address bytes 0x81 0xFF, code 0xFF) to the
// broadcast address, and the answers that arrive within the wait, one entry
// per answering address. An answer is a checked frame with the device
// address bytes 0xA1 0xFF; the name runs from byte 18 up to the first '-' of
// the frame, and the frame holds at least two '-'.

import { createSocket } from 'node:dgram'
import { DEVICE_ADDRESS_1, DEVICE_ADDRESS_2, discoveryFrame, framesIn } from '../protocol/frame.js'

export interface FoundDevice {
	name: string
	address: string
}

/** Answers kept at most; later ones are ignored. */
export const MAX_DEVICES = 128
const NAME_OFFSET = 18
const MAX_NAME = 22
const DASH = 0x2d

/** The name an answer carries, or null when the frame is not a discovery answer. */
export function answerName(frame: Uint8Array): string | null {
	if (frame[4] !== DEVICE_ADDRESS_1 || frame[5] !== DEVICE_ADDRESS_2) return null
	const first = frame.indexOf(DASH)
	if (first < 0 || frame.indexOf(DASH, first + 1) < 0) return null
	if (first <= NAME_OFFSET) return ''
	return Buffer.from(frame.subarray(NAME_OFFSET, Math.min(first, NAME_OFFSET + MAX_NAME))).toString('latin1')
}

/**
 * Sends one discovery request to `target`:`port` and resolves with the
 * devices that answered within `waitMs`, in the order they answered.
 */
export async function discover(target: string, port: number, waitMs = 1000): Promise<FoundDevice[]> {
	const socket = createSocket({ type: 'udp4' })
	const found = new Map<string, FoundDevice>()
	socket.on('message', (msg, rinfo) => {
		for (const frame of framesIn(msg)) {
			const name = answerName(frame)
			if (name === null || found.size >= MAX_DEVICES) continue
			found.set(rinfo.address, { name, address: rinfo.address })
		}
	})
	try {
		await new Promise<void>((resolve, reject) => {
			socket.once('error', reject)
			socket.bind(0, () => {
				socket.removeListener('error', reject)
				resolve()
			})
		})
		socket.on('error', () => undefined) // an ICMP error for one answer ends nothing
		socket.setBroadcast(true)
		await new Promise<void>((resolve, reject) =>
			socket.send(discoveryFrame(), port, target, (err) => (err ? reject(err) : resolve())),
		)
		await new Promise((resolve) => setTimeout(resolve, waitMs))
	} finally {
		socket.close()
	}
	return [...found.values()]
}
