// A stand-in for Companion's module host: runs the built module (dist/main.js)
// as Companion does, a child process speaking the host's IPC messages, and
// records what the module reports (status, variables, feedback values, log).

import { fork } from 'node:child_process'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = join(dirname(fileURLToPath(import.meta.url)), '../..')

/** Polls `check` every 20 ms until it returns a truthy value; fails after `ms`. */
// Deadlines are what a loaded 2-core machine may need, not the rule under
// test (the tests check that with lower bounds and orders): each is stretched
// by LV_WAIT_SCALE (default 3).
const waitScale = Number(process.env.LV_WAIT_SCALE || 3)

export async function waitFor(check, ms, what) {
	const deadline = Date.now() + ms * waitScale
	for (;;) {
		const value = check()
		if (value) return value
		if (Date.now() > deadline) throw new Error(`not within ${ms} ms: ${what}`)
		await new Promise((r) => setTimeout(r, 20))
	}
}

export class FakeCompanion {
	statuses = [] // { status, message, at }
	variables = new Map()
	feedbacks = new Map() // feedback instance id -> value
	logs = []
	#child
	#nextId = 1
	#pending = new Map()
	#main
	#manifest

	/** The module to run: the built sources by default, or an unpacked archive (pkg/main.js, pkg/companion/manifest.json). */
	constructor(main = join(root, 'dist/main.js'), manifest = join(root, 'companion/manifest.json')) {
		this.#main = main
		this.#manifest = manifest
	}

	get status() {
		return this.statuses.at(-1)?.status
	}

	/** Starts the module and initialises it with `config` and feedback instances ({ id: [feedbackId, options] }). */
	async start(config, feedbacks = {}) {
		this.#child = fork(this.#main, [], {
			env: {
				...process.env,
				MODULE_MANIFEST: this.#manifest,
				CONNECTION_ID: 'lv4420-test',
				VERIFICATION_TOKEN: 'test',
			},
			stdio: ['ignore', 'pipe', 'pipe', 'ipc'],
		})
		this.#child.stdout.on('data', (d) => this.logs.push(`stdout: ${d}`))
		this.#child.stderr.on('data', (d) => this.logs.push(`stderr: ${d}`))
		const registered = new Promise((resolve) => (this.onRegister = resolve))
		this.#child.on('message', (msg) => this.#receive(msg))
		await Promise.race([
			registered,
			new Promise((_, reject) => setTimeout(() => reject(new Error('module did not register')), 10000)),
		])
		const instances = {}
		for (const [id, [feedbackId, options]] of Object.entries(feedbacks)) {
			instances[id] = {
				id,
				controlId: `bank:${id}`,
				feedbackId,
				options,
				isInverted: false,
				upgradeIndex: null,
				disabled: false,
			}
		}
		await this.call('init', {
			label: 'lv4420',
			isFirstInit: false,
			config,
			lastUpgradeIndex: -1,
			feedbacks: instances,
			actions: {},
		})
	}

	async executeAction(actionId, options = {}) {
		const id = `action-${this.#nextId}`
		await this.call('executeAction', {
			action: { id, controlId: 'bank:action', actionId, options, upgradeIndex: null, disabled: false },
			surfaceId: undefined,
		})
	}

	async stop() {
		if (!this.#child || this.#child.exitCode !== null) return
		const ended = new Promise((resolve) => this.#child.once('exit', resolve))
		await this.call('destroy', {}).catch(() => undefined)
		this.#child.kill('SIGTERM')
		await ended
	}

	/** Calls the module; resolves with its answer (rejects after 5 s). */
	async call(name, payload) {
		const callbackId = this.#nextId++
		const answer = new Promise((resolve, reject) => {
			const timer = setTimeout(() => reject(new Error(`${name}: no answer`)), 5000)
			this.#pending.set(callbackId, { resolve, reject, timer })
		})
		this.#child.send({ direction: 'call', name, payload: JSON.stringify(payload), callbackId })
		return answer
	}

	#receive(msg) {
		if (msg.direction === 'response') {
			const p = this.#pending.get(msg.callbackId)
			if (!p) return
			this.#pending.delete(msg.callbackId)
			clearTimeout(p.timer)
			const data = msg.payload ? JSON.parse(msg.payload) : undefined
			if (msg.success) p.resolve(data)
			else p.reject(new Error(data?.message ?? 'call failed'))
			return
		}
		const data = msg.payload ? JSON.parse(msg.payload) : undefined
		let answer
		switch (msg.name) {
			case 'register':
				this.onRegister?.()
				break
			case 'set-status':
				this.statuses.push({ ...data, at: Date.now() })
				break
			case 'setVariableValues':
				for (const { id, value } of data.newValues) this.variables.set(id, value)
				break
			case 'updateFeedbackValues':
				for (const { id, value } of data.values) this.feedbacks.set(id, value)
				break
			case 'log-message':
				this.logs.push(`${data.level}: ${data.message}`)
				break
			case 'parseVariablesInString':
				answer = { text: data.text, variableIds: [] }
				break
		}
		if (msg.callbackId)
			this.#child.send({
				direction: 'response',
				callbackId: msg.callbackId,
				success: true,
				payload: JSON.stringify(answer ?? {}),
			})
	}
}
