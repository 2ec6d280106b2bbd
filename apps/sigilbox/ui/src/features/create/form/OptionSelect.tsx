import { Select } from '@base-ui/react/select';

export interface Option {
  readonly label: string;
  readonly value: string;
}

function Chevron({ up }: { up: boolean }) {
  return (
    <svg width="10" height="6" viewBox="0 0 10 6" aria-hidden="true">
      <path d={up ? 'M1 5l4-4 4 4' : 'M1 1l4 4 4-4'} fill="none" stroke="#989AA0" strokeWidth="1.2" />
    </svg>
  );
}

export function OptionSelect({
  itemList,
  value,
  onValueChange,
  label,
}: {
  itemList: readonly Option[];
  value: string;
  onValueChange: (value: string) => void;
  label: string;
}) {
  return (
    <Select.Root
      items={itemList.map((i) => ({ label: i.label, value: i.value }))}
      value={value}
      onValueChange={(v) => {
        if (typeof v === 'string' && v !== '') onValueChange(v);
      }}
    >
      <Select.Trigger
        aria-label={label}
        className="group flex h-8 w-full items-center justify-between rounded-[4px] border border-[#505863] bg-[#393E44] px-2 text-[12px] text-[#DFE1E5]"
      >
        <Select.Value />
        <span className="group-data-[popup-open]:hidden">
          <Chevron up={false} />
        </span>
        <span className="hidden group-data-[popup-open]:inline">
          <Chevron up />
        </span>
      </Select.Trigger>
      <Select.Portal>
        <Select.Positioner alignItemWithTrigger={false} sideOffset={10} align="start" className="z-50">
          <Select.Popup className="w-[var(--anchor-width)] rounded-[4px] border border-[#4C4E52] bg-[#2B2D30] p-1">
            <Select.List>
              {itemList.map((item) => (
                <Select.Item
                  key={item.value}
                  value={item.value}
                  className="focus-ring-inset cursor-pointer rounded-[2px] px-2 py-1 text-[12px] text-[#DFE1E5] data-[highlighted]:bg-[#3a5a8a]"
                >
                  <Select.ItemText>{item.label}</Select.ItemText>
                </Select.Item>
              ))}
            </Select.List>
          </Select.Popup>
        </Select.Positioner>
      </Select.Portal>
    </Select.Root>
  );
}
