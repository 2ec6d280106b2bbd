import { DialogFrame, PrimaryButton, SecondaryButton } from '../../components/DialogFrame';

export function ConfirmDeleteDialog({
  title,
  description,
  isOpen,
  profileId,
  onChangeOpenState,
  onDelete,
}: {
  title: string;
  description: string;
  isOpen: boolean;
  profileId: string;
  onChangeOpenState: (open: boolean) => void;
  onDelete: (profileId: string) => void;
}) {
  return (
    <DialogFrame
      open={isOpen}
      onOpenChange={onChangeOpenState}
      width={300}
      title={title}
      footer={
        <>
          <PrimaryButton
            onClick={() => {
              onDelete(profileId);
              onChangeOpenState(false);
            }}
          >
            Delete
          </PrimaryButton>
          <SecondaryButton onClick={() => onChangeOpenState(false)}>Cancel</SecondaryButton>
        </>
      }
    >
      <p title={description} className="line-clamp-6 px-3 text-[12px] leading-4 wrap-anywhere text-[#DFE1E5]">
        {description}
      </p>
    </DialogFrame>
  );
}
