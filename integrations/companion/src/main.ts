// The Companion module: one LV4420 over UDP, spoken to directly (neither the
// panel nor any gateway needs to run).

import { InstanceBase, InstanceStatus, runEntrypoint, type SomeCompanionConfigField } from '@companion-module/base'
import { actionDefinitions } from './actions.js'
import { configFields, normalizeConfig, type ModuleConfig } from './config.js'
import { DeviceLink, type LinkState } from './device/link.js'
import { feedbackDefinitions, FEEDBACK_TESTS } from './feedbacks.js'
import { presetDefinitions } from './presets.js'
import { ArgumentError, planCommand } from './protocol/commands.js'
import { parseIpv4 } from './protocol/ipv4.js'
import type { DeviceStatus } from './protocol/status.js'
import { SwitcherSelection } from './switcher.js'
import { linkValues, statusValues, switcherValues, variableDefinitions } from './variables.js'

const ALL_FEEDBACKS = Object.keys(FEEDBACK_TESTS)
const SWITCHER_FEEDBACKS = ['switcher_output_selected', 'switcher_input_pending', 'switcher_input_on_selected']

export class LV4420Instance extends InstanceBase<ModuleConfig> {
	#config: ModuleConfig = normalizeConfig(undefined)
	#link: DeviceLink | undefined
	#status: DeviceStatus | null = null
	readonly #switcher = new SwitcherSelection()

	async init(config: ModuleConfig): Promise<void> {
		this.setActionDefinitions(
			actionDefinitions({
				status: () => this.#status,
				switcher: this.#switcher,
				commands: (list) => this.#sendCommands(list),
				switcherChanged: () => {
					this.setVariableValues(switcherValues(this.#switcher))
					this.checkFeedbacks(...SWITCHER_FEEDBACKS)
				},
				parseText: async (text) => this.parseVariablesInString(text),
				log: (level, message) => this.log(level, message),
			}),
		)
		this.setFeedbackDefinitions(feedbackDefinitions(() => ({ status: this.#status, switcher: this.#switcher })))
		this.setVariableDefinitions(variableDefinitions())
		this.setPresetDefinitions(presetDefinitions(this.label))
		this.setVariableValues({ ...linkValues('none'), ...switcherValues(this.#switcher) })
		await this.configUpdated(config)
	}

	async destroy(): Promise<void> {
		this.#link?.stop()
		this.#link = undefined
	}

	async configUpdated(config: ModuleConfig): Promise<void> {
		this.#config = normalizeConfig(config)
		this.#link?.stop()
		this.#link = undefined
		const { host, port, localPort, pollMs } = this.#config
		const address = parseIpv4(host)
		if (address === null || address === 0 || address === 0xffffffff || address >>> 28 === 0xe) {
			// Commands go to one device: a broadcast would reach every device on the LAN.
			this.updateStatus(
				InstanceStatus.BadConfig,
				host ? `${host} is not one device's IPv4 address` : 'Set the device address',
			)
			return
		}
		const link = new DeviceLink({ host, port, localPort, pollMs })
		this.#link = link
		link.on('log', (level, message) => this.log(level, message))
		link.on('state', (state) => this.#showLinkState(state))
		link.on('status', (status) => this.#showStatus(status))
		this.#showLinkState('none')
		try {
			await link.start()
			this.log('info', `Reading ${host}:${port} from local port ${link.localPort}`)
		} catch (e) {
			this.updateStatus(InstanceStatus.ConnectionFailure, `Cannot open a UDP socket: ${(e as Error).message}`)
		}
	}

	getConfigFields(): SomeCompanionConfigField[] {
		return configFields()
	}

	/** Checks every command first; sends all of them, or none when one is refused. */
	#sendCommands(list: string[][]): boolean {
		const link = this.#link
		try {
			const plans = list.map((words) => planCommand(words))
			if (!link) {
				this.log('warn', 'Not sent: no device address is set')
				return false
			}
			for (const plan of plans) link.send(plan.frames, plan.loadingMs)
			return true
		} catch (e) {
			if (!(e instanceof ArgumentError)) throw e
			this.log('warn', `Not sent: ${e.message}`)
			return false
		}
	}

	#showLinkState(state: LinkState): void {
		const where = `${this.#config.host}:${this.#config.port}`
		this.setVariableValues(linkValues(state))
		const link = this.#link
		switch (state) {
			case 'online':
				this.updateStatus(InstanceStatus.Ok)
				break
			case 'stale': {
				const seconds = link?.lastAnswer ? Math.round((Date.now() - link.lastAnswer) / 1000) : 0
				this.updateStatus(InstanceStatus.Connecting, `No answer from ${where} for ${seconds} s`)
				break
			}
			case 'offline':
				this.updateStatus(
					InstanceStatus.Disconnected,
					`No answer from ${where} since ${(link?.offlineSince ?? new Date()).toLocaleTimeString()}`,
				)
				break
			default:
				this.updateStatus(InstanceStatus.Connecting, `Waiting for ${where}`)
		}
	}

	#showStatus(status: DeviceStatus): void {
		this.#status = status
		this.setVariableValues(statusValues(status))
		this.checkFeedbacks(...ALL_FEEDBACKS)
	}
}

runEntrypoint(LV4420Instance, [])
