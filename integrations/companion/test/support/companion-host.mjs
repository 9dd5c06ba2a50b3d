// A stand-in for Companion's module host on the module API 2.x: it builds the
// module's instance (the default export of dist/main.js) with a host context,
// as Companion's module runner does, initialises it with a configuration and
// feedback instances, runs actions and feedback checks the way Companion
// calls them, and records what the module reports (status, variables,
// feedback values, log lines).

import { dirname, join } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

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
	actionDefinitions = {}
	feedbackDefinitions = {}
	variableDefinitions = {}
	presets = [[], {}]
	instance
	#feedbackInstances = {} // id -> { feedbackId, options }
	#nextId = 1
	#main

	constructor(main = join(root, 'dist/main.js')) {
		this.#main = main
	}

	get status() {
		return this.statuses.at(-1)?.status
	}

	/**
	 * Builds and initialises the module with `config` and feedback instances
	 * ({ id: [feedbackId, options] }). Discovery goes to 127.0.0.1 unless the
	 * configuration says otherwise: a test never broadcasts on the host's network.
	 */
	async start(config, feedbacks = {}) {
		globalThis.COMPANION_LOGGER = (_source, level, message) => this.logs.push(`${level}: ${message}`)
		const { default: Module } = await import(pathToFileURL(this.#main).href)
		for (const [id, [feedbackId, options]] of Object.entries(feedbacks))
			this.#feedbackInstances[id] = { feedbackId, options }
		this.instance = new Module(this.#context())
		await this.instance.init({ discovery_address: '127.0.0.1', ...config }, false, undefined)
		this.#check(null)
	}

	async executeAction(actionId, options = {}) {
		const def = this.actionDefinitions[actionId]
		if (!def) throw new Error(`no action ${actionId}`)
		const id = `action-${this.#nextId++}`
		await def.callback(
			{ id, controlId: 'bank:action', actionId, options, surfaceId: undefined },
			this.#callbackContext(),
		)
	}

	/** Places a feedback (as a button with it is added) and checks it at once. */
	addFeedback(id, feedbackId, options) {
		this.#feedbackInstances[id] = { feedbackId, options }
		this.#check([feedbackId])
	}

	async stop() {
		await this.instance?.destroy()
		this.instance = undefined
	}

	#callbackContext() {
		return { setCustomVariableValue: () => undefined }
	}

	// Companion runs the callbacks of the placed feedbacks of the given kinds (all when null).
	#check(kinds) {
		for (const [id, { feedbackId, options }] of Object.entries(this.#feedbackInstances)) {
			if (kinds && !kinds.includes(feedbackId)) continue
			const def = this.feedbackDefinitions[feedbackId]
			if (!def) throw new Error(`no feedback ${feedbackId}`)
			const value = def.callback(
				{ type: 'boolean', id, controlId: `bank:${id}`, feedbackId, options, previousOptions: null },
				this.#callbackContext(),
			)
			this.feedbacks.set(id, value)
		}
	}

	#context() {
		const ignore = () => undefined
		return {
			_isInstanceContext: true,
			id: 'lv4420-test',
			label: 'lv4420',
			upgradeScripts: [],
			saveConfig: ignore,
			updateStatus: (status, message) => this.statuses.push({ status, message, at: Date.now() }),
			oscSend: ignore,
			recordAction: ignore,
			setActionDefinitions: (defs) => (this.actionDefinitions = defs),
			subscribeActions: ignore,
			unsubscribeActions: ignore,
			setFeedbackDefinitions: (defs) => (this.feedbackDefinitions = defs),
			unsubscribeFeedbacks: ignore,
			checkFeedbacks: (kinds) => this.#check(kinds),
			checkAllFeedbacks: () => this.#check(null),
			checkFeedbacksById: ignore,
			setPresetDefinitions: (structure, presets) => (this.presets = [structure, presets]),
			setVariableDefinitions: (defs) => (this.variableDefinitions = defs),
			setVariableValues: (values) => {
				for (const [id, value] of Object.entries(values)) {
					if (!(id in this.variableDefinitions)) throw new Error(`variable ${id} has no definition`)
					this.variables.set(id, value)
				}
			},
			getVariableValue: (id) => this.variables.get(id),
			sharedUdpSocketHandlers: new Map(),
			sharedUdpSocketJoin: async () => {
				throw new Error('not used')
			},
			sharedUdpSocketLeave: ignore,
			sharedUdpSocketSend: ignore,
		}
	}
}
