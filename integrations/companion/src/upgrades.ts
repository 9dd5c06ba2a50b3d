// Upgrade scripts: a user's buttons and settings saved by an earlier version
// of the module, brought to today's names. Each script is data (renames and
// folds) walked by one function; Companion runs those a configuration has
// not seen yet, in order, and never again.

import type {
	CompanionMigrationAction,
	CompanionMigrationFeedback,
	CompanionMigrationOptionValues,
	CompanionStaticUpgradeScript,
} from '@companion-module/base'
import { BROADCAST, MANUAL, type ModuleConfig } from './config.js'

interface Renames {
	/** Old action id → new id. */
	actions: Record<string, string>
	/** Old feedback id → new id and the options it takes to mean the same. */
	feedbacks: Record<string, { id: string; options?: Record<string, string> }>
	/** Action or feedback id (the new one) → old option id → new option id. */
	options: Record<string, Record<string, string>>
	/** Old setting → new setting. */
	config: Record<string, string>
	/** Settings the earlier version did not have, with the value that keeps it working as it did. */
	newConfig: Partial<ModuleConfig>
}

/** Module 1.x (base 1.11) → 2.x: the actions named like the feedbacks, the near-copy feedbacks folded. */
export const RENAMES_1_TO_2: Renames = {
	actions: { route: 'window_input', switch: 'output_input' },
	feedbacks: {
		umd_on: { id: 'window_shows', options: { what: 'umd' } },
		meter_on: { id: 'window_shows', options: { what: 'meter' } },
		locked: { id: 'device_switch', options: { what: 'lock' } },
	},
	options: { layout: { code: 'layout' } },
	config: { localPort: 'local_port', pollMs: 'poll_ms' },
	newConfig: { device: MANUAL, discovery_address: BROADCAST },
}

function renameOptions(options: CompanionMigrationOptionValues, renames: Record<string, string> | undefined): boolean {
	let changed = false
	for (const [from, to] of Object.entries(renames ?? {})) {
		if (!(from in options)) continue
		options[to] = options[from]
		delete options[from]
		changed = true
	}
	return changed
}

/** One upgrade script made from a table of renames. */
export function renameScript(r: Renames): CompanionStaticUpgradeScript<ModuleConfig> {
	return (_context, props) => {
		const updatedActions: CompanionMigrationAction[] = []
		for (const action of props.actions) {
			const id = r.actions[action.actionId]
			if (id) action.actionId = id
			if (renameOptions(action.options, r.options[action.actionId]) || id) updatedActions.push(action)
		}
		const updatedFeedbacks: CompanionMigrationFeedback[] = []
		for (const feedback of props.feedbacks) {
			const fold = r.feedbacks[feedback.feedbackId]
			if (fold) {
				feedback.feedbackId = fold.id
				for (const [key, value] of Object.entries(fold.options ?? {}))
					feedback.options[key] = { isExpression: false, value }
			}
			if (renameOptions(feedback.options, r.options[feedback.feedbackId]) || fold) updatedFeedbacks.push(feedback)
		}
		let updatedConfig: ModuleConfig | null = null
		if (props.config) {
			const config: Record<string, unknown> = { ...props.config }
			for (const [from, to] of Object.entries(r.config)) {
				if (!(from in config)) continue
				config[to] = config[from]
				delete config[from]
			}
			for (const [key, value] of Object.entries(r.newConfig)) if (!(key in config)) config[key] = value
			updatedConfig = config as ModuleConfig
		}
		return { updatedConfig, updatedActions, updatedFeedbacks }
	}
}

export const UpgradeScripts: CompanionStaticUpgradeScript<ModuleConfig>[] = [renameScript(RENAMES_1_TO_2)]
