// One device over UDP: the command socket (local port 7000 like the panel,
// any free port when 7000 is taken), the paced and coalesced command queue,
// the status replies, and the link state by the panel's rule: while the
// device is watched a read-all goes out every poll interval, never a second
// one while one is unanswered and none while a preset loads; a read-all
// without an answer within the answer time is a miss; the first miss makes
// the link stale, the third in a row offline, and any answer online again.

import { createSocket, type Socket } from 'node:dgram'
import { EventEmitter } from 'node:events'
import { commandRow, frameCode, frameSelector } from '../protocol/commandtable.js'
import { BODY_OFFSET, CODE_OFFSET, framesIn } from '../protocol/frame.js'
import * as enc from '../protocol/encoders.js'
import { parseIpv4 } from '../protocol/ipv4.js'
import { decodeStatus, isStatusReply, type DeviceStatus } from '../protocol/status.js'
import { Cmd } from '../protocol/tables.js'
import { applyFrame } from './model.js'
import { describeFrame, FrameQueue, MAX_PENDING, mergeInto, type QueueEntry } from './queue.js'

export type LinkState = 'none' | 'online' | 'stale' | 'offline'

export const DEFAULT_PORT = 7000
export const DEFAULT_POLL_MS = 2000
export const LAN_ANSWER_MS = 1000
export const OFFLINE_MISSES = 3
export const FRAME_GAP_MS = 20 // at most 50 frames a second

export interface LinkOptions {
	host: string
	port: number
	localPort: number
	pollMs: number
	answerMs?: number
	frameGapMs?: number
}

export interface LinkEvents {
	status: [status: DeviceStatus]
	state: [state: LinkState]
	log: [level: 'info' | 'warn' | 'error' | 'debug', message: string]
	/** How many changes wait for the device to answer. */
	waiting: [count: number]
}

/** A frame with the time the device is busy after it (a preset load). */
type Outgoing = Buffer & { loadingMs?: number }

// Commands whose effect a reply cannot show on its own (the presets' contents,
// the network addresses, the font size): a reply read after them counts.
const UNVERIFIABLE = new Set<number>([Cmd.SaveCustom, Cmd.LoadCustom, Cmd.LoadDefault, Cmd.IpConfig, Cmd.FontSize])

/** A command frame as a log line names it: the command's word and its values. */
export function describeCommand(frame: Uint8Array): string {
	const code = frame[CODE_OFFSET]
	const row = commandRow(code)
	if (!row) return `command 0x${code.toString(16)}`
	const body = frame.subarray(BODY_OFFSET, frame.length - 3)
	if (row.bodyLength >= 0 && row.bodyLength <= 3) return [row.name, ...body].join(' ')
	const selector = frameSelector(row, frame)
	return row.selectorByte >= 0 ? `${row.name} of window ${selector}` : row.name
}

/** Whether `status` already shows what `frame` sets. */
export function shows(status: DeviceStatus, frame: Buffer): boolean {
	if (UNVERIFIABLE.has(frame[CODE_OFFSET])) return true
	const after = applyFrame(status, frame)
	return after === status || JSON.stringify(after) === JSON.stringify(status)
}

export class DeviceLink extends EventEmitter<LinkEvents> {
	readonly options: Required<LinkOptions>
	#socket: Socket | undefined
	#queue: FrameQueue
	#status: DeviceStatus | null = null
	#statusText = ''
	#state: LinkState = 'none'
	#misses = 0
	#lastAnswer = 0
	#offlineSince: Date | undefined
	#heartbeat: NodeJS.Timeout | undefined
	#answerTimer: NodeJS.Timeout | undefined
	#loadTimer: NodeJS.Timeout | undefined
	#outstanding = false
	#loading = false
	// Commands sent so far, and their count when the outstanding read-all left:
	// a reply to a read-all that left before a command may show the old value.
	#commandsSent = 0
	#commandsAtRead = 0
	#readAfterCommands = false
	#lastSendError = ''
	#stopped = false
	// Changes kept while the device does not answer, as queue entries (merged by the queue's rule).
	#held: QueueEntry[] = []
	// Commands sent and not yet shown by a reply read after them.
	#unconfirmed: Array<{ frame: Outgoing; resent: boolean }> = []
	// Frames that are being sent again after an outage (logged once verified).
	readonly #resending = new Set<Buffer>()

	constructor(options: LinkOptions) {
		super()
		this.options = { answerMs: LAN_ANSWER_MS, frameGapMs: FRAME_GAP_MS, ...options }
		this.#queue = new FrameQueue((frame) => this.#write(frame), this.options.frameGapMs)
	}

	get status(): DeviceStatus | null {
		return this.#status
	}
	get state(): LinkState {
		return this.#state
	}
	get misses(): number {
		return this.#misses
	}
	/** Wall-clock time of the last answer (ms since the epoch), 0 before the first. */
	get lastAnswer(): number {
		return this.#lastAnswer
	}
	get offlineSince(): Date | undefined {
		return this.#offlineSince
	}
	/** Changes waiting for the device to answer (kept while it does not). */
	get waiting(): number {
		return this.#held.length
	}
	get localPort(): number {
		return this.#socket?.address().port ?? 0
	}

	/** Opens the socket, reads the device at once and starts the heartbeat. */
	async start(): Promise<void> {
		const socket = await this.#open()
		if (this.#stopped) {
			socket.close()
			return
		}
		this.#socket = socket
		socket.on('message', (msg, rinfo) => this.#receive(msg, rinfo.address))
		socket.on('error', (err) => this.emit('log', 'error', `UDP socket: ${err.message}`))
		this.#queue.push(enc.readAll())
		this.#queue.open()
		if (this.options.pollMs > 0) this.#heartbeat = setInterval(() => this.#beat(), this.options.pollMs)
	}

	/** Stops reading and sending; kept changes are dropped, with a log line. */
	stop(): void {
		if (this.#held.length > 0)
			this.emit(
				'log',
				'warn',
				`Dropped ${this.#held.length} kept change${this.#held.length === 1 ? '' : 's'} (${this.#held.map((e) => describeCommand(e.frame)).join(', ')}): the connection was stopped or its settings changed`,
			)
		this.#held = []
		this.#stopped = true
		this.#queue.clear()
		for (const t of [this.#answerTimer, this.#loadTimer]) if (t) clearTimeout(t)
		if (this.#heartbeat) clearInterval(this.#heartbeat)
		this.#socket?.close()
		this.#socket = undefined
	}

	/**
	 * Queues command frames (keeps them while the device does not answer). A
	 * preset load makes the device busy for its command row's hold time, or
	 * `loadingMs` when longer (given for the last frame); the state is read
	 * once it is over.
	 */
	send(frames: readonly Buffer[], loadingMs = 0): void {
		if (this.#stopped) return
		// The device is busy after a preset load for the time its command row gives.
		const outgoing = frames.map((frame, i): Outgoing => {
			const hold = Math.max(commandRow(frameCode(frame))?.holdMs ?? 0, i === frames.length - 1 ? loadingMs : 0)
			return hold > 0 ? Object.assign(frame, { loadingMs: hold }) : frame
		})
		if (this.#state !== 'online' || this.#held.length > 0) {
			this.#hold(outgoing, `the device ${this.#state === 'none' ? 'has not answered yet' : `is ${this.#state}`}`)
			return
		}
		let dropped = 0
		for (const frame of outgoing) if (!this.#queue.push(frame, frame.loadingMs ?? 0)) dropped++
		if (dropped > 0) this.emit('log', 'warn', `${dropped} frames not sent: ${MAX_PENDING} frames are waiting already`)
	}

	// Keeps changes as wanted until the device answers; a newer value of a
	// setting replaces a kept one in its place.
	#hold(frames: readonly Outgoing[], reason: string): void {
		for (const frame of frames) {
			const before = this.#held.length
			const entry = describeFrame(frame, frame.loadingMs ?? 0)
			const replaced = this.#held.find((e) => !e.ordered && e.code === entry.code && e.selector === entry.selector)
			if (!mergeInto(this.#held, entry)) {
				this.emit('log', 'warn', `Not kept: ${describeCommand(frame)} (${MAX_PENDING} changes wait already)`)
				continue
			}
			if (this.#held.length === before && replaced)
				this.emit(
					'log',
					'info',
					`Dropped the kept ${describeCommand(replaced.frame)}: ${describeCommand(frame)} replaces it`,
				)
			else this.emit('log', 'warn', `Kept ${describeCommand(frame)} to send when the device answers: ${reason}`)
		}
		this.emit('waiting', this.#held.length)
	}

	// The device answers again: the kept changes go out in their order.
	#sendHeld(): void {
		if (this.#held.length === 0) return
		const held = this.#held
		this.#held = []
		this.emit('log', 'info', `The device answers: sending ${held.length} kept change${held.length === 1 ? '' : 's'}`)
		for (const { frame } of held) {
			this.#resending.add(frame)
			this.#queue.push(frame, (frame as Outgoing).loadingMs ?? 0)
		}
		this.emit('waiting', 0)
	}

	async #open(): Promise<Socket> {
		const bind = async (port: number): Promise<Socket> =>
			new Promise((resolve, reject) => {
				const socket = createSocket({ type: 'udp4' })
				socket.once('error', (err) => {
					socket.close()
					reject(err)
				})
				socket.bind({ port, address: '0.0.0.0', exclusive: true }, () => {
					socket.removeAllListeners('error')
					resolve(socket)
				})
			})
		try {
			return await bind(this.options.localPort)
		} catch (e) {
			if (this.options.localPort === 0) throw e
			const socket = await bind(0)
			this.emit(
				'log',
				'warn',
				`local port ${this.options.localPort} is in use (${(e as Error).message}); using port ${socket.address().port}`,
			)
			return socket
		}
	}

	#write(frame: Outgoing): void {
		const socket = this.#socket
		if (!socket) return
		socket.send(frame, this.options.port, this.options.host, (err) => {
			// One line per kind of failure, not one per frame.
			if (err && err.message !== this.#lastSendError) {
				this.#lastSendError = err.message
				this.emit('log', 'warn', `cannot send to ${this.options.host}:${this.options.port}: ${err.message}`)
			} else if (!err) {
				this.#lastSendError = ''
			}
		})
		const code = frame[CODE_OFFSET]
		if (code === Cmd.ReadAll) {
			this.#readSent()
			return
		}
		this.#commandsSent++
		this.#unconfirmed.push({ frame, resent: this.#resending.delete(frame) })
		if (frame.loadingMs) this.#startLoading(frame.loadingMs)
		// Frames queued in the same turn as this one come first.
		else
			setImmediate(() => {
				if (this.#queue.length === 0 && !this.#stopped) this.#readAfterChange()
			})
	}

	// The device is read once the commands have left, so that what they
	// changed shows at once rather than at the next heartbeat.
	#readAfterChange(): void {
		if (this.#loading) return
		if (this.#outstanding) this.#readAfterCommands = true
		else if (!this.#queue.has(Cmd.ReadAll)) this.#queue.push(enc.readAll())
	}

	#startLoading(ms: number): void {
		this.#loading = true
		// The device takes nothing while it loads: later frames wait.
		this.#queue.pause()
		if (this.#loadTimer) clearTimeout(this.#loadTimer)
		this.#loadTimer = setTimeout(() => {
			this.#loadTimer = undefined
			this.#loading = false
			this.#readAfterCommands = false
			// The read goes first; the frames that waited follow it.
			this.#queue.push(enc.readAll())
			this.#queue.resume()
		}, ms)
	}

	#beat(): void {
		if (this.#outstanding || this.#loading || this.#queue.has(Cmd.ReadAll)) return
		this.#queue.push(enc.readAll())
	}

	#readSent(): void {
		// One request is timed at a time: a second read-all while one is
		// unanswered is answered by the same reply.
		if (this.#outstanding) return
		this.#outstanding = true
		this.#commandsAtRead = this.#commandsSent
		this.#answerTimer = setTimeout(() => this.#answerOverdue(), this.options.answerMs)
	}

	#answerOverdue(): void {
		this.#answerTimer = undefined
		this.#outstanding = false
		this.#misses++
		// The commands sent before this read may not have reached the device.
		const unconfirmed = this.#unconfirmed.splice(0)
		if (unconfirmed.length > 0)
			this.#hold(
				unconfirmed.map((u) => u.frame),
				'the device did not answer after it was sent',
			)
		if (this.#misses >= OFFLINE_MISSES && this.#state !== 'offline') {
			this.#offlineSince = new Date()
			this.#setState('offline')
		} else if (this.#state === 'online') {
			this.#setState('stale')
		} else if (this.#state === 'stale') {
			this.emit('state', 'stale') // the time without an answer has grown
		}
	}

	#receive(datagram: Buffer, from: string): void {
		// Status reports are taken from the configured device only: anyone else
		// on the LAN could otherwise rewrite what the buttons show.
		const host = parseIpv4(this.options.host)
		if (host === null || parseIpv4(from) !== host) return
		for (const frame of framesIn(datagram)) {
			if (!isStatusReply(frame)) continue
			const status = decodeStatus(frame)
			if (status) this.#answered(status)
		}
	}

	#answered(status: DeviceStatus): void {
		const fresh = this.#commandsAtRead === this.#commandsSent
		const wasOutstanding = this.#outstanding
		this.#outstanding = false
		if (this.#answerTimer) clearTimeout(this.#answerTimer)
		this.#answerTimer = undefined
		this.#misses = 0
		this.#lastAnswer = Date.now()
		this.#setState('online')
		if (this.#loading) return // the preset's state is read once it has loaded
		if (fresh) this.#verify(status)
		this.#sendHeld()
		if (!fresh || (wasOutstanding && this.#readAfterCommands)) {
			// The reply may predate a change sent since: read once more.
			this.#readAfterCommands = false
			if (!this.#queue.has(Cmd.ReadAll)) this.#queue.push(enc.readAll())
			if (!fresh) return
		}
		const text = JSON.stringify(status)
		if (text === this.#statusText) return
		this.#statusText = text
		this.#status = status
		this.emit('status', status)
	}

	// A reply read after every command sent so far: each shows its change, or
	// the device (or someone else meanwhile) has another value.
	#verify(status: DeviceStatus): void {
		for (const { frame, resent } of this.#unconfirmed.splice(0)) {
			if (!shows(status, frame))
				this.emit('log', 'warn', `Not shown by the device: ${describeCommand(frame)} (it reports another value)`)
			else if (resent)
				this.emit('log', 'info', `Applied after the device answered again: ${describeCommand(frame)}, verified`)
		}
	}

	#setState(state: LinkState): void {
		if (state === this.#state) return
		this.#state = state
		this.emit('state', state)
	}
}
